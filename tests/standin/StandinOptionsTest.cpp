#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

using namespace std::chrono_literals;
using kit::ChildProcess;
using kit::readFile;

// Every run of these tests ends by then at the latest.
constexpr auto kDeadline = 10s;

// exited stays false when the program cannot be started, or when it neither ends nor listens
// before the deadline, so the tests assert it before they look at the rest.
struct Outcome {
  bool exited = false;
  int status = -1;
  std::string out;
  std::string err;
};

// The real program with the arguments after "--code-file <a readable code file>"; one that
// starts serving is stopped once it has printed its port, and counts as status 0.
Outcome runStandin(const kit::TemporaryFolder& folder, const std::vector<std::string>& arguments,
                   bool withCodeFile = true) {
  const std::string code = folder.filePath("code");
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before the program starts. Without withCodeFile it is still written, just not passed.
  std::ofstream(code) << "3f9d2c7a1e5b4f608a2d9c3e7b1f5a40\n";
  std::vector<std::string> argv = {IDQ_STANDIN_PATH};
  if (withCodeFile) argv.insert(argv.end(), {"--code-file", code});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const std::string out = folder.filePath("out");
  const std::string err = folder.filePath("err");
  ChildProcess standin;
  Outcome run;
  if (!standin.start(argv, {}, out, err)) return run;
  const auto listening = [&] { return readFile(out).find("port ") == 0; };
  // Either it ends on its own, or it listens and is stopped.
  for (const auto end = std::chrono::steady_clock::now() + kDeadline;
       std::chrono::steady_clock::now() < end;) {
    // The wait also paces the loop. The exit is asked about before the port line, so a program
    // that has already ended reports its own status.
    if (standin.waitExit(50ms, run.status)) {
      run.exited = true;
      break;
    }
    if (listening()) {
      standin.stop();
      run.exited = true;
      // Set here, not taken from the stopped program: 0 means that the options were accepted and
      // the port was printed.
      run.status = 0;
      break;
    }
  }
  run.out = readFile(out);
  run.err = readFile(err);
  return run;
}

TEST(StandinOptionsTest, RefusesANumberThatIsNotWholeOrInRange) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    // Named in the one line on standard error.
    const char* option;
  };
  // Some rows lie one past a limit that TakesEveryNumberInRange accepts, such as 3600001 beside
  // 3600000. The delay 18446744073709551617 is 2^64 + 1, which would wrap to a valid 1 in 64 bits
  // if the overflow went unnoticed. The last row names the option that is absent, not the one
  // given.
  const Case cases[] = {
      {"letters", {"--port", "abc"}, "--port"},
      {"digits then letters", {"--port", "8080x"}, "--port"},
      {"empty", {"--port", ""}, "--port"},
      {"leading space", {"--port", " 80"}, "--port"},
      {"plus sign", {"--port", "+80"}, "--port"},
      {"past the last port", {"--port", "65536"}, "--port"},
      {"overflow", {"--port", "99999999999999999999999"}, "--port"},
      {"no value", {"--port"}, "--port"},
      {"delay letters", {"--delay-ms", "abc"}, "--delay-ms"},
      {"delay in exponent form", {"--delay-ms", "1e3"}, "--delay-ms"},
      {"delay with a fraction", {"--delay-ms", "2.5"}, "--delay-ms"},
      {"negative delay", {"--delay-ms", "-1"}, "--delay-ms"},
      {"delay overflow", {"--delay-ms", "18446744073709551617"}, "--delay-ms"},
      {"delay past an hour", {"--delay-ms", "3600001"}, "--delay-ms"},
      {"no connections", {"--most-connections", "0"}, "--most-connections"},
      {"negative connections", {"--most-connections", "-5"}, "--most-connections"},
      {"connections with a unit", {"--most-connections", "10k"}, "--most-connections"},
      {"no idle time", {"--idle-seconds", "0"}, "--idle-seconds"},
      {"idle time in hex", {"--idle-seconds", "0x10"}, "--idle-seconds"},
      {"idle time past a day", {"--idle-seconds", "86401"}, "--idle-seconds"},
      {"unknown option", {"--ports", "80"}, "--ports"},
      {"certificate without key", {"--tls-cert", "cert.pem"}, "--tls-key"},
  };
  const kit::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = runStandin(folder, c.arguments);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    // The first newline must be the last character, so there is exactly one line. Empty output
    // passes here too, because npos equals size() - 1 wrapped around; the prefix check below
    // catches it.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_EQ(run.err.rfind("idcard-standin: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.option), std::string::npos) << run.err;
  }
}

TEST(StandinOptionsTest, TakesEveryNumberInRange) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
  };
  const Case cases[] = {
      {"free port", {"--port", "0"}},
      {"leading zeros", {"--delay-ms", "007"}},
      {"no delay", {"--delay-ms", "0"}},
      {"an hour's delay", {"--delay-ms", "3600000"}},
      {"one connection", {"--most-connections", "1"}},
      {"a day idle", {"--idle-seconds", "86400"}},
      {"several at once", {"--port", "0", "--delay-ms", "1", "--idle-seconds", "5"}},
  };
  const kit::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = runStandin(folder, c.arguments);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 0) << run.err;
    // The prefix shows that the program really began to serve and did not just end with status 0.
    EXPECT_EQ(run.out.rfind("port ", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(StandinOptionsTest, HelpGoesToStandardOutput) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool withCodeFile;
  };
  // Without a code file help still succeeds, so it must be handled before that option is required.
  // Among valid options it wins over serving.
  const Case cases[] = {
      {"alone", {"--help"}, false},
      {"among others", {"--port", "0", "--help"}, true},
  };
  const kit::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = runStandin(folder, c.arguments, c.withCodeFile);
    ASSERT_TRUE(run.exited);
    // Output that starts with the usage text does not look like a port line to runStandin, so this
    // 0 is the program's own status.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("usage: idcard-standin --code-file FILE", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--tls-cert FILE --tls-key FILE"), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(StandinOptionsTest, RefusesMissingFilesWithOneLine) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    bool withCodeFile;
    const char* named;
  };
  // The second row brings its own --code-file, so runStandin must not add one. In the last row
  // neither file exists, and the certificate is the one to be named.
  const Case cases[] = {
      {"no code file", {"--port", "0"}, false, "--code-file"},
      {"unreadable code file", {"--code-file", "/nonexistent/code"}, false, "--code-file"},
      {"unreadable certificate",
       {"--tls-cert", "/nonexistent/c", "--tls-key", "/nonexistent/k"},
       true,
       "--tls-cert"},
  };
  const kit::TemporaryFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = runStandin(folder, c.arguments, c.withCodeFile);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace idq
