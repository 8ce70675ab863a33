// The real idcard-lookup against the stand-in service (or, to count requests, a loopback
// server), configured by a settings file in a folder of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/StandinProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace idq {
namespace {

using namespace std::chrono_literals;
using support::ChildProcess;
using support::readFile;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
// Numbers whose last character is their check character.
constexpr const char* kBeijing = "110101199003071233";
constexpr const char* kShenzhen = "440304198812120025";
// Group 1 is 10: the heading.
constexpr const char* kFailsTheDigitGroups = "101010199003071233";

const std::string kBeijingBlock =
    "身份证号码：110101199003071233 性别：男\n"
    "年龄：18 生日：1990-03-07\n"
    "省份：北京市 城市：北京市 区域：东城区\n"
    "地方：北京市东城区 邮编：110101\n";
const std::string kShenzhenBlock =
    "身份证号码：440304198812120025 性别：女\n"
    "年龄：18 生日：1988-12-12\n"
    "省份：广东省 城市：深圳市 区域：福田区\n"
    "地方：广东省深圳市福田区 邮编：440304\n";
const std::string kHeadingBlock = "身份证信息查询\n";
const std::string kNotice =
    "  如果网络使用正常，查不到结果时弹出此框充值查数据，或者放弃。充值后重新打开程序。\n"
    "未连网程序不能用，请检查网络\n";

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
    ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, switches));
    writeSettings(kCode, standin_.address());
  }

  void writeSettings(const std::string& code, const std::string& address) {
    const std::string path = configFolder() + "/settings.ini";
    std::ofstream(path, std::ios::trunc)
        << "[service]\nappCode = " << code << "\nbaseAddress = " << address << "\n";
    chmod(path.c_str(), 0600);
  }

  // Runs the program with the arguments and, when `input` is given, that standard input.
  // Messages come in English unless `language` names another.
  Outcome run(const std::vector<std::string>& arguments, const char* input = nullptr,
              const std::string& language = "C.UTF-8") {
    std::vector<std::string> argv = {IDQ_LOOKUP_PATH};
    if (input != nullptr) {
      const std::string inputPath = folder_.filePath("input");
      std::ofstream(inputPath, std::ios::binary | std::ios::trunc) << input;
      argv = {"/bin/sh", "-c",      "f=$1; shift; exec \"$@\" < \"$f\"",
              "sh",      inputPath, IDQ_LOOKUP_PATH};
    }
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::string out = folder_.filePath("out");
    const std::string err = folder_.filePath("err");
    ChildProcess program;
    Outcome outcome;
    EXPECT_TRUE(program.start(argv,
                              {{"XDG_CONFIG_HOME", folder_.path() + "/config"},
                               {"LANG", language},
                               {"LC_ALL", ""},
                               {"LC_MESSAGES", ""}},
                              out, err));
    EXPECT_TRUE(program.waitExit(30s, outcome.status)) << "the program did not end";
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    EXPECT_EQ(outcome.out.find(kCode), std::string::npos) << "the code must never show";
    EXPECT_EQ(outcome.err.find(kCode), std::string::npos) << "the code must never show";
    return outcome;
  }

  support::TemporaryFolder folder_;
  support::StandinProcess standin_;
};

TEST_F(LookupProgramTest, OneNumberPrintsTheFourLinesInUtf8) {
  startStandin();
  const Outcome outcome = run({kBeijing});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBeijingBlock);
  EXPECT_EQ(outcome.err, "");
}

TEST_F(LookupProgramTest, ExitStatusIsTheHighestThatApplies) {
  const struct {
    const char* name;
    std::vector<std::string> switches;
    std::vector<std::string> numbers;
    int status;
    std::string out;
  } rows[] = {
      {"every number shown", {}, {kBeijing, kShenzhen}, 0, kBeijingBlock + "\n" + kShenzhenBlock},
      {"one shows the heading",
       {},
       {kFailsTheDigitGroups, kBeijing},
       1,
       kHeadingBlock + "\n" + kBeijingBlock},
      {"an answer that is not JSON", {"--not-json"}, {kBeijing}, 1, kHeadingBlock},
      {"the service gives nothing", {"--empty-body"}, {kBeijing}, 3, kHeadingBlock},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    standin_.stop();
    startStandin(row.switches);
    const Outcome outcome = run(row.numbers);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    // Only the empty answer has something to say, and it is the notice.
    EXPECT_EQ(outcome.err, row.status == 3 ? kNotice : "");
  }
}

TEST_F(LookupProgramTest, BadSettingsOrUsageExitWithStatusTwo) {
  const struct {
    const char* name;
    bool settings;
    std::vector<std::string> arguments;
    const char* language;
    const char* said;
  } rows[] = {
      {"no settings file", false, {kBeijing}, "C", "settings.ini is missing"},
      {"no settings file: where it belongs", false, {kBeijing}, "C", "start idcard-query once"},
      {"no settings file, in Chinese", false, {kBeijing}, "zh_CN.UTF-8", "settings.ini 不存在"},
      {"no number", true, {}, "C", "no card number given"},
      {"no number, in Chinese", true, {}, "zh_CN.UTF-8", "没有给出身份证号码"},
      {"an unknown option", true, {"--xml", kBeijing}, "C", "unknown option --xml"},
      {"numbers and standard input", true, {"-", kBeijing}, "C", "not both"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(configFolder() + "/settings.ini");
    if (row.settings) writeSettings(kCode, "http://127.0.0.1:9");
    const Outcome outcome = run(row.arguments, nullptr, row.language);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find(row.said), std::string::npos) << outcome.err;
  }
}

TEST_F(LookupProgramTest, ReadsNumbersFromStandardInput) {
  startStandin();
  // CR LF lines, blank lines and blanks around a number are all read as the numbers alone.
  const std::string input =
      std::string(kBeijing) + "\r\n\n   \n\t" + kShenzhen + "  \n" + kFailsTheDigitGroups;
  const Outcome outcome = run({"-"}, input.c_str());
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kBeijingBlock + "\n" + kShenzhenBlock + "\n" + kHeadingBlock);
  EXPECT_EQ(outcome.err, "");
}

TEST_F(LookupProgramTest, JsonGivesTheNineFieldsOrShownFalse) {
  startStandin();
  const Outcome outcome = run({"--json", kBeijing, kFailsTheDigitGroups});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out,
            "{\"number\":\"110101199003071233\",\"shown\":true,\"cardNo\":\"110101199003071233\","
            "\"sex\":\"男\",\"length\":\"18\",\"birthday\":\"1990-03-07\",\"province\":\"北京市\","
            "\"city\":\"北京市\",\"region\":\"东城区\",\"area\":\"北京市东城区\","
            "\"addrCode\":\"110101\"}\n"
            "{\"number\":\"101010199003071233\",\"shown\":false}\n");

  // The number as typed, from standard input too.
  const Outcome fromInput = run({"--json", "-"}, "1101 01\n");
  EXPECT_EQ(fromInput.out, "{\"number\":\"1101 01\",\"shown\":false}\n");
}

// Each number costs a paid query: one request each, and none after the first empty answer.
TEST_F(LookupProgramTest, StopsAtTheFirstEmptyAnswer) {
  support::LoopbackServer server([](const std::string& request) {
    const bool empty = request.find("cardno=440304") != std::string::npos;
    return support::okReply(empty ? "" : "{\"result\":{\"cardNo\":\"x\"}}");
  });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
    const char* stopped;
  } rows[] = {
      {"arguments",
       {"--json", kBeijing, kShenzhen, kBeijing, kBeijing},
       nullptr,
       "2 more not looked up"},
      {"standard input",
       {"--json", "-"},
       "110101199003071233\n440304198812120025\n110101199003071233\n",
       "the rest of standard input was not read"},
  };
  std::size_t requests = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = run(row.arguments, row.input);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(server.requests().size(), requests + 2) << "one request per number, then none";
    requests = server.requests().size();
    EXPECT_EQ(outcome.out,
              "{\"number\":\"110101199003071233\",\"shown\":true,\"cardNo\":\"x\",\"sex\":\"\","
              "\"length\":\"\",\"birthday\":\"\",\"province\":\"\",\"city\":\"\",\"region\":"
              "\"\",\"area\":\"\",\"addrCode\":\"\"}\n"
              "{\"number\":\"440304198812120025\",\"shown\":false}\n");
    EXPECT_EQ(outcome.err, kNotice +
                               "idcard-lookup: stopped at the first empty answer (the "
                               "balance is probably used up): " +
                               row.stopped + "\n");
  }
}

TEST_F(LookupProgramTest, WarnsOfAWrongCheckCharacterAndLooksUpAllTheSame) {
  startStandin();
  const struct {
    const char* name;
    const char* number;
    bool warned;
  } rows[] = {
      {"right check digit", kBeijing, false},
      {"lower-case x", "11010519491231002x", false},
      {"wrong check digit", "110101199003071234", true},
      {"fifteen digits", "110101900307123", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = run({kBeijing, row.number});
    const std::string warning =
        "idcard-lookup: number 2: the last character is not the check character of an 18-digit "
        "number; looking it up all the same\n";
    EXPECT_EQ(outcome.err, row.warned ? warning : "");
    EXPECT_EQ(outcome.err.find(row.number), std::string::npos) << "no card number in a warning";
    // Looked up all the same: the second block follows the first.
    EXPECT_EQ(outcome.out.rfind(kBeijingBlock + "\n", 0), 0u) << outcome.out;
    EXPECT_GT(outcome.out.size(), kBeijingBlock.size() + 1) << outcome.out;
  }
}

// The window's behaviour, with the reason on standard error: an error answer that is JSON shows
// the labels alone, no answer at all is the notice's case.
// A failed lookup is never a result and never the notice: the heading, "failed" in JSON, the
// reason on standard error and status 4.
TEST_F(LookupProgramTest, AFailedLookupIsNeverAResult) {
  startStandin();
  const std::string address = standin_.address();
  // The stand-in refuses any other code with status 401 and a JSON error.
  const std::string wrongCode = "00000000000000000000000000000000";
  const struct {
    const char* name;
    std::string code;
    bool listening;
    const char* reason;
  } rows[] = {
      {"refused", wrongCode, true, "HTTP status 401"},
      {"nothing listens", kCode, false, "Failed to connect"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.listening) standin_.stop();
    writeSettings(row.code, address);
    const Outcome text = run({kBeijing});
    EXPECT_EQ(text.status, 4);
    EXPECT_EQ(text.out, kHeadingBlock);
    ASSERT_EQ(text.err.rfind("idcard-lookup: lookup failed: ", 0), 0u) << text.err;
    EXPECT_NE(text.err.find(row.reason), std::string::npos) << text.err;
    // One line, and not the notice's top-up text.
    EXPECT_EQ(text.err.find('\n'), text.err.size() - 1) << text.err;
    EXPECT_EQ(text.err.find(wrongCode), std::string::npos);
    EXPECT_EQ(text.err.find(kBeijing), std::string::npos);

    const Outcome json = run({"--json", kBeijing});
    EXPECT_EQ(json.status, 4);
    const std::string reason =
        text.err.substr(std::string("idcard-lookup: lookup failed: ").size());
    EXPECT_EQ(json.out, std::string("{\"number\":\"") + kBeijing +
                            "\",\"shown\":false,\"failed\":\"" +
                            reason.substr(0, reason.size() - 1) + "\"}\n");
  }
}

TEST(LookupProgramLinkTest, LinksNoQt) {
  const std::string libraries = support::runCommand(std::string("ldd ") + IDQ_LOOKUP_PATH);
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace idq
