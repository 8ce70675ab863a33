#pragma once

// The real idcard-lookup against the stand-in service or a loopback server, configured by a
// settings file in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/Gate.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/WaitOrFail.h"

namespace idq::lookuptest {

using namespace std::chrono_literals;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
// Numbers whose last character is their check character.
constexpr const char* kBeijing = "110101199003071233";
constexpr const char* kShenzhen = "440304198812120025";
constexpr const char* kDongcheng1949 = "11010519491231002X";
// Group 1 is 10: the heading.
constexpr const char* kFailsTheDigitGroups = "101010199003071233";

inline const std::string kBeijingLines =
    kit::resultLines(kit::kLabelsUtf8, kit::beijingAnswer(kBeijing), "\n");
inline const std::string kShenzhenLines =
    kit::resultLines(kit::kLabelsUtf8, kit::shenzhenAnswer(kShenzhen), "\n");
inline const std::string kHeadingLine = kit::kHeadingLineUtf8;
inline const std::string kNotice = kit::kNoticeUtf8 + "\n";
// Why a number is not looked up, as a block and a line of standard error say it in English.
inline const std::string kDigitGroupsRefusal =
    "the number's digit groups are out of range: the answer would show only the heading\n";
inline const std::string kCheckCharacterRefusal =
    "the last character is not the check character of this number (a typing error?); --any "
    "sends it all the same\n";

// A block as printed: the line naming the number, then what the label shows.
inline std::string block(const std::string& firstLine, const std::string& lines) {
  return firstLine + "\n" + lines;
}

// How many times `part` occurs in `text`.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The value of cardno in a request's first line, as sent.
inline std::string cardNumberOf(const std::string& request) {
  const auto at = request.find("cardno=");
  if (at == std::string::npos) return {};
  return request.substr(at + 7, request.find_first_of(" &\r\n", at + 7) - at - 7);
}

inline std::string httpReply(int status, const std::string& body,
                             const std::string& extraHeaderLines = "") {
  return "HTTP/1.1 " + std::to_string(status) +
         " Status\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaderLines +
         "Connection: close\r\n\r\n" + body;
}

// The card numbers a loopback server was asked for, in the order the requests came.
inline std::vector<std::string> numbersAsked(const kit::LoopbackServer& server) {
  std::vector<std::string> numbers;
  for (const std::string& request : server.requests()) numbers.push_back(cardNumberOf(request));
  return numbers;
}

using kit::Gate;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class LookupProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(configFolder());
    chmod((folder_.path() + "/config").c_str(), 0700);
    chmod(configFolder().c_str(), 0700);
  }

  std::string configFolder() const { return folder_.path() + "/config/idcard-query"; }

  // Starts the stand-in with the switches and points the settings at it.
  void startStandin(const std::vector<std::string>& switches = {}) {
    ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, switches))
        << "the stand-in did not report its port within 10 s";
    writeSettings(kCode, standin_.address());
  }

  void writeSettings(const std::string& code, const std::string& address) {
    ASSERT_FALSE(kit::writeSettingsFile(folder_.path() + "/config", code, address).empty());
  }

  std::map<std::string, std::string> environment(const std::string& language) const {
    std::map<std::string, std::string> variables = {{"XDG_CONFIG_HOME", folder_.path() + "/config"},
                                                    {"XDG_STATE_HOME", folder_.path() + "/state"},
                                                    {"LANG", language},
                                                    {"LC_ALL", ""},
                                                    {"LC_MESSAGES", ""}};
    for (const auto& [name, value] : overrides_) variables[name] = value;
    return variables;
  }

  // The program's command line, through a shell that gives it `input` (when not null) as
  // standard input and applies `redirection` (such as ">&-").
  std::vector<std::string> commandLine(const std::vector<std::string>& arguments, const char* input,
                                       const std::string& redirection = "") {
    std::vector<std::string> argv = {IDQ_LOOKUP_PATH};
    if (input != nullptr || !redirection.empty()) {
      const std::string inputPath = folder_.filePath("input");
      std::ofstream(inputPath, std::ios::binary | std::ios::trunc) << (input ? input : "");
      argv = {"/bin/sh", "-c",      "f=$1; shift; exec \"$@\" < \"$f\" " + redirection,
              "sh",      inputPath, IDQ_LOOKUP_PATH};
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }

  // Runs the program with the arguments and, when `input` is given, that standard input.
  // Messages come in English unless `language` names another.
  Outcome run(const std::vector<std::string>& arguments, const char* input = nullptr,
              const std::string& language = "C.UTF-8") {
    return runTo(commandLine(arguments, input), folder_.filePath("out"), language);
  }

  // As run, with standard output sent to `outPath` (read back unless it is a device).
  Outcome runTo(const std::vector<std::string>& argv, const std::string& outPath,
                const std::string& language = "C.UTF-8", const std::string& errPath = "") {
    const std::string err = errPath.empty() ? folder_.filePath("err") : errPath;
    kit::ChildProcess program;
    Outcome outcome;
    EXPECT_TRUE(program.start(argv, environment(language), outPath, err));
    EXPECT_TRUE(program.waitExit(60s, outcome.status)) << "the program did not end";
    if (outPath.rfind("/dev/", 0) != 0) outcome.out = kit::readFile(outPath);
    if (err.rfind("/dev/", 0) != 0) outcome.err = kit::readFile(err);
    EXPECT_EQ(outcome.out.find(kCode), std::string::npos) << "the code must never show";
    EXPECT_EQ(outcome.err.find(kCode), std::string::npos) << "the code must never show";
    return outcome;
  }

  kit::TemporaryFolder folder_;
  kit::StandinProcess standin_;
  // Variables set for the program on top of those above.
  std::map<std::string, std::string> overrides_;
};

}  // namespace idq::lookuptest
