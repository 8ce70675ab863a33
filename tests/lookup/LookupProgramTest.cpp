// The real idcard-lookup, one number and one rule at a time.
#include <atomic>
#include <string>
#include <vector>

#include "tests/kit/LoopbackServer.h"
#include "tests/lookup/LookupProgramFixture.h"

namespace idq::lookuptest {
namespace {

const std::string kBeijingBlock = block(kBeijing, kBeijingLines);
const std::string kShenzhenBlock = block(kShenzhen, kShenzhenLines);

std::string summary(const std::string& counts) { return "idcard-lookup: " + counts + "\n"; }

TEST_F(LookupProgramTest, OneNumberPrintsItsBlockInUtf8) {
  startStandin();
  const Outcome outcome = run({kBeijing});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, kBeijingBlock);
  EXPECT_EQ(outcome.err, "") << "one number has no summary";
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
      {"one is refused for its digit groups",
       {},
       {kFailsTheDigitGroups, kBeijing},
       1,
       block(kFailsTheDigitGroups, kDigitGroupsRefusal) + "\n" + kBeijingBlock},
      {"one shows the heading",
       {},
       {"--any", kFailsTheDigitGroups},
       1,
       block(kFailsTheDigitGroups, kHeadingLine)},
      {"one is refused for its form",
       {},
       {"12345", kBeijing},
       1,
       block("12345",
             "not the form of a card number (17 digits and a digit or X, or 15 digits); --any "
             "sends it all the same\n") +
           "\n" + kBeijingBlock},
      {"an answer that is not JSON", {"--not-json"}, {kBeijing}, 1, block(kBeijing, kHeadingLine)},
      {"the service gives nothing", {"--empty-body"}, {kBeijing}, 3, block(kBeijing, kHeadingLine)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    standin_.stop();
    startStandin(row.switches);
    const Outcome outcome = run(row.numbers);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.out, row.out);
    // Only the empty answer has something to say, and it is the notice.
    if (row.status == 3) {
      EXPECT_EQ(outcome.err, kNotice);
    }
    if (row.status == 0) {
      EXPECT_EQ(
          outcome.err,
          summary(
              "2 numbers: 2 shown, 0 heading only, 0 refused, 0 repeats, "
              "0 failed, 0 gave nothing, 0 not looked up; 2 distinct, 2 sent, 2 answered, 0 lost"));
    }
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
      {"no jobs", true, {"--jobs", "0", kBeijing}, "C", "--jobs takes a number from 1 to 16"},
      {"too many jobs", true, {"--jobs=17", kBeijing}, "C", "not 17"},
      {"jobs without a number", true, {"--jobs"}, "C", "--jobs takes"},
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

TEST_F(LookupProgramTest, VersionPrintsTheNameAndVersion) {
  // No settings are needed for it.
  const Outcome outcome = run({"--version"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out.rfind("idcard-lookup ", 0), 0u) << outcome.out;
  EXPECT_EQ(outcome.out.find_first_not_of("0123456789.", 14), outcome.out.size() - 1)
      << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

// Each block names its number and the line of standard input it came from, counting blank
// lines; warnings name the line too.
TEST_F(LookupProgramTest, ReadsNumbersFromStandardInput) {
  startStandin();
  // CR LF lines, blank lines and blanks around a number are all read as the numbers alone.
  const std::string input = std::string(kBeijing) + "\r\n\n   \n\t" + kShenzhen + "  \n" +
                            kFailsTheDigitGroups + "\n110101199003071234";
  const Outcome outcome = run({"-"}, input.c_str());
  EXPECT_EQ(outcome.status, 1);
  // A number whose answer would be thrown away, or with a wrong check character, is not paid
  // for: its block says why.
  EXPECT_EQ(outcome.out,
            block(std::string(kBeijing) + " (line 1)", kBeijingLines) + "\n" +
                block(std::string(kShenzhen) + " (line 4)", kShenzhenLines) + "\n" +
                block(std::string(kFailsTheDigitGroups) + " (line 5)", kDigitGroupsRefusal) + "\n" +
                block("110101199003071234 (line 6)", kCheckCharacterRefusal));
  EXPECT_EQ(outcome.err,
            "idcard-lookup: line 5: not looked up: " + kDigitGroupsRefusal +
                "idcard-lookup: line 6: not looked up: " + kCheckCharacterRefusal +
                summary("4 numbers: 2 shown, 0 heading only, 2 refused, 0 repeats, 0 failed, 0 "
                        "gave nothing, 0 not looked up; 2 distinct, 2 sent, 2 answered, 0 lost"));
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
            "{\"number\":\"101010199003071233\",\"shown\":false,\"refused\":\"digit-groups\","
            "\"message\":\"" +
                kDigitGroupsRefusal.substr(0, kDigitGroupsRefusal.size() - 1) + "\"}\n");

  // The number as typed, from standard input too, with its line.
  const Outcome fromInput = run({"--json", "--any", "-"}, "\n1101 01\n");
  EXPECT_EQ(fromInput.out, "{\"number\":\"1101 01\",\"line\":2,\"shown\":false}\n");
}

// Each number costs a paid query: one request each, and none after the first empty answer.
TEST_F(LookupProgramTest, StopsAtTheFirstEmptyAnswer) {
  kit::LoopbackServer server([](const std::string& request) {
    const bool empty = request.find("cardno=440304") != std::string::npos;
    return kit::okReply(empty ? "" : "{\"result\":{\"cardNo\":\"x\"}}");
  });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    const char* input;
  } rows[] = {
      {"arguments",
       {"--json", "--jobs", "1", kBeijing, kShenzhen, kDongcheng1949, kBeijing},
       nullptr},
      {"standard input",
       {"--json", "--jobs=1", "-"},
       "110101199003071233\n440304198812120025\n11010519491231002X\n110101199003071233\n"},
  };
  std::size_t requests = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome outcome = run(row.arguments, row.input);
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(server.requests().size(), requests + 2) << "one request per number, then none";
    requests = server.requests().size();
    const std::string line1 = row.input ? ",\"line\":1" : "";
    const std::string line2 = row.input ? ",\"line\":2" : "";
    EXPECT_EQ(outcome.out,
              "{\"number\":\"110101199003071233\"" + line1 +
                  ",\"shown\":true,\"cardNo\":\"x\",\"sex\":\"\","
                  "\"length\":\"\",\"birthday\":\"\",\"province\":\"\",\"city\":\"\",\"region\":"
                  "\"\",\"area\":\"\",\"addrCode\":\"\"}\n"
                  "{\"number\":\"440304198812120025\"" +
                  line2 + ",\"shown\":false}\n");
    EXPECT_EQ(outcome.err,
              kNotice +
                  "idcard-lookup: stopped at the first empty answer (the balance is probably used "
                  "up): 2 more not looked up\n" +
                  summary("4 numbers: 1 shown, 0 heading only, 0 refused, 0 repeats, 0 failed, 1 "
                          "gave nothing, 2 not looked up; 3 distinct, 2 sent, 2 answered, 0 lost"));
  }
}

// A wrong check character is almost always a typing error in a list: not paid for unless --any
// sends it, and then with a warning.
TEST_F(LookupProgramTest, RefusesAWrongCheckCharacterUnlessAnySendsIt) {
  startStandin();
  const struct {
    const char* name;
    const char* number;
    bool any;
    bool refused;
    bool warned;
  } rows[] = {
      {"right check digit", kShenzhen, false, false, false},
      {"lower-case x", "11010519491231002x", false, false, false},
      {"wrong check digit", "110101199003071234", false, true, false},
      {"wrong check digit sent with --any", "110101199003071234", true, false, true},
      {"fifteen digits have none", "110101900307123", false, false, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> arguments = {"--jobs", "2", kBeijing, row.number};
    if (row.any) arguments.insert(arguments.begin(), "--any");
    const Outcome outcome = run(arguments);
    const std::string position = row.any ? "argument 5: " : "argument 4: ";
    const std::string warning =
        "idcard-lookup: " + position +
        "the last character is not the check character of an 18-digit number; looking it up all "
        "the same\n";
    EXPECT_EQ(outcome.err.find(warning) != std::string::npos, row.warned) << outcome.err;
    EXPECT_EQ(outcome.err.find("idcard-lookup: " + position +
                               "not looked up: " + kCheckCharacterRefusal) != std::string::npos,
              row.refused)
        << outcome.err;
    EXPECT_EQ(outcome.err.find(row.number), std::string::npos) << "no card number in a warning";
    EXPECT_EQ(outcome.out.rfind(kBeijingBlock + "\n" + row.number + "\n", 0), 0u) << outcome.out;
    EXPECT_EQ(outcome.out.find(kCheckCharacterRefusal) != std::string::npos, row.refused)
        << outcome.out;
  }
}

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
    const char* word;
  } rows[] = {
      {"refused", wrongCode, true, "the service refused the application code (HTTP status 401)",
       "http-status"},
      {"nothing listens", kCode, false, "the service cannot be reached", "no-connection"},
  };
  const std::string failed = "idcard-lookup: argument 1: lookup failed: ";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!row.listening) standin_.stop();
    writeSettings(row.code, address);
    const Outcome text = run({kBeijing});
    // A refused code has a status of its own: only another code helps.
    const int status = row.listening ? 5 : 4;
    EXPECT_EQ(text.status, status);
    EXPECT_EQ(text.out, block(kBeijing, kHeadingLine));
    ASSERT_EQ(text.err.rfind(failed, 0), 0u) << text.err;
    EXPECT_NE(text.err.find(row.reason), std::string::npos) << text.err;
    // One line, and not the notice's top-up text.
    EXPECT_EQ(text.err.find('\n'), text.err.size() - 1) << text.err;
    EXPECT_EQ(text.err.find(wrongCode), std::string::npos);
    EXPECT_EQ(text.err.find(kBeijing), std::string::npos);

    const Outcome json = run({"--json", kBeijing});
    EXPECT_EQ(json.status, status);
    const std::string reason = text.err.substr(failed.size());
    // A machine word, and the user's words beside it.
    EXPECT_EQ(json.out, std::string("{\"number\":\"") + kBeijing +
                            "\",\"shown\":false,\"failed\":\"" + row.word + "\",\"message\":\"" +
                            reason.substr(0, reason.size() - 1) + "\"}\n");
  }
}

// No service at all: every number fails on its own (a refused connection stops nothing, for it
// is no empty balance), status 4 and never the top-up text.
TEST_F(LookupProgramTest, NoServiceFailsEveryNumberWithoutTheNotice) {
  startStandin();
  const std::string address = standin_.address();
  standin_.stop();
  writeSettings(kCode, address);
  const Outcome outcome = run({kBeijing, kShenzhen, kDongcheng1949});
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(occurrences(outcome.err, "lookup failed: the service cannot be reached"), 3u)
      << outcome.err;
  EXPECT_EQ(outcome.err.find("如果网络使用正常"), std::string::npos) << outcome.err;
  // Nothing was answered, so nothing paid for was lost.
  EXPECT_NE(outcome.err.find("3 numbers: 0 shown, 0 heading only, 0 refused, 0 repeats, 3 failed, "
                             "0 gave nothing, 0 not looked up; 3 distinct, 3 sent, 0 answered, "
                             "0 lost\n"),
            std::string::npos)
      << outcome.err;
}

// Standard output on a full disk or closed: the first failed write ends the run, said in one
// line, and no lookup follows it; the other jobs, connected meanwhile, send nothing.
TEST_F(LookupProgramTest, StopsAtTheFirstFailedWrite) {
  std::atomic<int> connectionsBefore{0};
  kit::LoopbackServer* self = nullptr;
  kit::LoopbackServer server(
      [&](const std::string&) {
        kit::waitFor([&] { return self->connectionCount() - connectionsBefore >= 3; }, 10s,
                     "the other jobs' connections");
        return kit::okReply("{\"result\":{\"cardNo\":\"x\"}}");
      },
      kit::LoopbackServer::Serving::Concurrently);
  self = &server;
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const struct {
    const char* name;
    std::string outPath;
    std::string redirection;
    std::size_t requests;
    const char* reason;
  } rows[] = {
      {"a full disk", "/dev/full", "", 1, "No space left on device"},
      {"closed", folder_.filePath("out"), ">&-", 0, "Bad file descriptor"},
  };
  std::size_t requests = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* form : {"--json", "--any"}) {
      connectionsBefore = server.connectionCount();
      const Outcome outcome =
          runTo(commandLine({form, "--jobs", "4", kBeijing, kShenzhen, kDongcheng1949}, nullptr,
                            row.redirection),
                row.outPath);
      EXPECT_EQ(outcome.status, 4);
      EXPECT_EQ(server.requests().size(), requests + row.requests);
      requests = server.requests().size();
      const std::string said = std::string("idcard-lookup: cannot write to standard output (") +
                               row.reason + "): no further lookup\n";
      EXPECT_EQ(outcome.err.rfind(said, 0), 0u) << outcome.err;
      EXPECT_EQ(occurrences(outcome.err, said), 1u) << outcome.err;
      // What reached the service is counted as sent and, its answer unwritten, as lost; only
      // what never went out is "not looked up".
      if (row.requests > 0) {
        EXPECT_NE(outcome.err.find("2 not looked up; 3 distinct, 1 sent, 1 answered, 1 lost"),
                  std::string::npos)
            << outcome.err;
      }
    }
  }
}

// A number is sent exactly as given or not at all: a NUL byte, bytes that are not UTF-8 and
// more than 64 bytes are each refused in one line naming where, and the run goes on.
TEST_F(LookupProgramTest, RefusesANumberThatCannotBeSentAsGiven) {
  kit::LoopbackServer server(
      [](const std::string&) { return kit::okReply("{\"result\":{\"cardNo\":\"x\"}}"); });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const std::string longLine(2000000, '1');
  std::string input = std::string(kBeijing) + "\n1101011990" + std::string(1, '\0') + "03071233\n" +
                      longLine + "\n" + std::string(65, '2') + "\n" + kShenzhen + "\n";
  for (const char* rule : {"--jobs=4", "--any"}) {
    SCOPED_TRACE(rule);
    const std::size_t before = server.requests().size();
    std::ofstream(folder_.filePath("numbers"), std::ios::binary | std::ios::trunc) << input;
    const Outcome outcome =
        runTo({"/bin/sh", "-c", "exec \"$@\" < \"$0\"", folder_.filePath("numbers"),
               IDQ_LOOKUP_PATH, "--json", rule, "-"},
              folder_.filePath("out"));
    EXPECT_EQ(outcome.status, 1);
    const std::vector<std::string> requests = server.requests();
    const std::vector<std::string> sent(requests.begin() + static_cast<long>(before),
                                        requests.end());
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(cardNumberOf(sent[0]), kBeijing);
    EXPECT_EQ(cardNumberOf(sent[1]), kShenzhen);
    for (const char* said : {"line 2: not looked up: the number holds a NUL byte\n",
                             "line 3: not looked up: the number is longer than 64 bytes\n",
                             "line 4: not looked up: the number is longer than 64 bytes\n"}) {
      EXPECT_NE(outcome.err.find(std::string("idcard-lookup: ") + said), std::string::npos)
          << outcome.err;
    }
    EXPECT_EQ(outcome.err.find("emory"), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.out.find("{\"number\":\"1101011990\\u000003071233\",\"line\":2,"
                               "\"shown\":false,\"refused\":\"nul-byte\",\"message\":\"the "
                               "number holds a NUL byte\"}\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find(",\"line\":3,\"shown\":false,\"refused\":\"too-long\",\"message\":"
                               "\"the number is longer than 64 bytes\"}\n"),
              std::string::npos);
    EXPECT_EQ(occurrences(outcome.out, "\n"), 5u);
  }

  // An argument with bytes that are not UTF-8 would be sent with "?" in their place.
  const std::size_t before = server.requests().size();
  const Outcome outcome = run({"--any", kBeijing, "11010119900307123\xFF", kShenzhen});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(server.requests().size(), before + 2);
  EXPECT_NE(outcome.err.find("idcard-lookup: argument 3: not looked up: the number holds bytes "
                             "that are not UTF-8\n"),
            std::string::npos)
      << outcome.err;
  EXPECT_NE(outcome.out.find("11010119900307123\\xff\nthe number holds bytes that are not "
                             "UTF-8\n"),
            std::string::npos)
      << outcome.out;
}

// What the command line echoes cannot drive the terminal: ESC, OSC and BEL come out escaped.
TEST_F(LookupProgramTest, EchoesNoControlBytes) {
  writeSettings(kCode, "http://127.0.0.1:9");
  const Outcome outcome = run({"--x\x1B]0;owned\x07\x1B[2J\xC2\x9B"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("unknown option --x\\x1b]0;owned\\x07\\x1b[2J\\xc2\\x9b\n"),
            std::string::npos)
      << outcome.err;
  for (const char control : {'\x1B', '\x07', '\x9B'}) {
    EXPECT_EQ(outcome.err.find(control), std::string::npos);
  }
  const Outcome jobs = run({"--jobs", "\x1B[2J", kBeijing});
  EXPECT_EQ(jobs.status, 2);
  EXPECT_EQ(jobs.err.find('\x1B'), std::string::npos) << jobs.err;

  // A settings path is echoed too.
  overrides_["XDG_CONFIG_HOME"] = folder_.path() + "/\x1B]0;owned\x07";
  const Outcome path = run({kBeijing});
  EXPECT_EQ(path.status, 2);
  EXPECT_NE(path.err.find("/\\x1b]0;owned\\x07/idcard-query/settings.ini is missing"),
            std::string::npos)
      << path.err;
  EXPECT_EQ(path.err.find('\x1B'), std::string::npos);
}

// Line breaks inside an answer's value cannot make one lookup look like two.
TEST_F(LookupProgramTest, AnAnswerCannotForgeASecondBlock) {
  kit::LoopbackServer server([](const std::string&) {
    return kit::okReply(
        "{\"result\":{\"cardNo\":\"110101199003071233\",\"sex\":\"男\\n\\n440304198812120025\\n" +
            kit::kLabelsUtf8.cardNumber +
            "440304198812120025\",\"area\":\"a\\r\\nb\\u2028c\\u001b[2Jd\\te\"}}",
        "Content-Type: application/json; charset=utf-8\r\n");
  });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const Outcome outcome = run({kBeijing});
  EXPECT_EQ(outcome.status, 0);
  kit::ResultFields shown;
  shown.cardNumber = kBeijing;
  shown.sex = "男\\n\\n440304198812120025\\n" + kit::kLabelsUtf8.cardNumber + "440304198812120025";
  shown.area = "a\\r\\nb?c\\x1b[2Jd\\te";
  EXPECT_EQ(outcome.out, block(kBeijing, kit::resultLines(kit::kLabelsUtf8, shown, "\n")));
  // JSON keeps the value as the service gave it.
  const Outcome json = run({"--json", kBeijing});
  EXPECT_NE(json.out.find("\"sex\":\"男\\n\\n440304198812120025\\n" + kit::kLabelsUtf8.cardNumber),
            std::string::npos)
      << json.out;
}

TEST(LookupProgramLinkTest, LinksNoQt) {
  const std::string libraries = kit::runCommand(std::string("ldd ") + IDQ_LOOKUP_PATH);
  ASSERT_NE(libraries.find("libc.so"), std::string::npos) << libraries;
  EXPECT_EQ(libraries.find("libQt"), std::string::npos) << libraries;
}

}  // namespace
}  // namespace idq::lookuptest
