// The real idcard-lookup over a list of numbers: lookups at once, in input order, each number
// paid once, the interrupt, the progress line and a busy service.
#include <pty.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "app/fetch/WebLookupFetch.h"
#include "app/query/CardNumber.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/lookup/LookupProgramFixture.h"

namespace idq::lookuptest {
namespace {

// A JSON answer naming the number it was asked for.
std::string answerFor(const std::string& number) {
  return httpReply(200, "{\"result\":{\"cardNo\":\"" + number + "\"}}");
}

// The cardNo values of the JSON lines, in the order printed.
std::vector<std::string> printedNumbers(const std::string& out) {
  std::vector<std::string> numbers;
  for (auto at = out.find("\"cardNo\":\""); at != std::string::npos;
       at = out.find("\"cardNo\":\"", at + 1)) {
    numbers.push_back(out.substr(at + 10, out.find('"', at + 10) - at - 10));
  }
  return numbers;
}

// 18-digit numbers with their check characters, all different.
std::vector<std::string> distinctNumbers(int count) {
  std::vector<std::string> numbers;
  for (int i = 0; i < count; ++i) {
    const std::string first17 = "1101011990030" + std::to_string(7100 + i);
    numbers.push_back(first17 + checkCharacter(first17));
  }
  return numbers;
}

// The second number's answer is held back until the two after it have been answered: the
// output keeps input order all the same.
TEST_F(LookupProgramTest, KeepsInputOrderWithJobs) {
  const std::vector<std::string> numbers = distinctNumbers(4);
  std::atomic<int> othersAnswered{0};
  Gate gate;
  kit::LoopbackServer server(
      [&](const std::string& request) {
        const std::string number = cardNumberOf(request);
        if (number == numbers[1]) {
          gate.pass();
        } else if (number != numbers[0]) {
          if (++othersAnswered == 2) gate.open();
        }
        return kit::Reply{answerFor(number)};
      },
      kit::LoopbackServer::Serving::Concurrently);
  writeSettings(kCode, server.url(""));
  std::vector<std::string> arguments = {"--json", "--any", "--jobs", "3"};
  arguments.insert(arguments.end(), numbers.begin(), numbers.end());
  const Outcome outcome = run(arguments);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(printedNumbers(outcome.out), numbers);
  // It really ran them at once: the last two were answered before the second.
  const std::vector<std::string> asked = numbersAsked(server);
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0], numbers[0]);
}

// While the first lookup runs alone, the other jobs connect, but none of their requests goes
// out before the first block is written. A waiting connection that the service drops is left
// for a fresh one; one that waits longer than a request may be held goes back unsent and is
// started again. Every number is asked once.
TEST_F(LookupProgramTest, OtherJobsSendOnlyOnceTheFirstBlockIsWritten) {
  const struct {
    const char* name;
    bool dropWaiting;
    std::chrono::milliseconds firstAnswerAfter;
    // -1: as many as it takes.
    int freshConnections;
  } rows[] = {
      {"waiting connections kept", false, 0ms, 0},
      {"waiting connections dropped", true, 0ms, 3},
      {"the first answer slower than a request is held", false, 2500ms, -1},
  };
  const std::vector<std::string> numbers = distinctNumbers(4);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<int> othersWhileFirst{-1};
    std::atomic<int> connectionsAfterFirst{0};
    std::atomic<int> beforeFirstBlock{0};
    kit::LoopbackServer* self = nullptr;
    kit::LoopbackServer server(
        [&](const std::string& request) {
          const std::string number = cardNumberOf(request);
          if (number == numbers[0]) {
            kit::waitFor([&] { return self->connectionCount() >= 4; }, 10s,
                         "the other jobs' connections");
            othersWhileFirst = static_cast<int>(self->requests().size()) - 1;
            if (row.dropWaiting) self->closeSilentConnections();
            std::this_thread::sleep_for(row.firstAnswerAfter);
            connectionsAfterFirst = self->connectionCount();
          } else if (printedNumbers(kit::readFile(folder_.filePath("out"))).empty()) {
            ++beforeFirstBlock;
          }
          return kit::Reply{answerFor(number)};
        },
        kit::LoopbackServer::Serving::Concurrently);
    self = &server;
    writeSettings(kCode, server.url(""));
    std::vector<std::string> arguments = {"--json", "--any", "--jobs", "4"};
    arguments.insert(arguments.end(), numbers.begin(), numbers.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(printedNumbers(outcome.out), numbers);
    EXPECT_EQ(othersWhileFirst, 0);
    EXPECT_EQ(beforeFirstBlock, 0);
    std::vector<std::string> asked = numbersAsked(server);
    std::sort(asked.begin(), asked.end());
    EXPECT_EQ(asked, numbers);
    if (row.freshConnections >= 0) {
      EXPECT_EQ(server.connectionCount() - connectionsAfterFirst, row.freshConnections);
    }
    EXPECT_NE(outcome.err.find("4 distinct, 4 sent, 4 answered, 0 lost"), std::string::npos)
        << outcome.err;
  }
}

TEST_F(LookupProgramTest, LooksUpARepeatedNumberOnce) {
  kit::LoopbackServer server(
      [](const std::string& request) { return kit::Reply{answerFor(cardNumberOf(request))}; });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const Outcome json = run({"--json", "--any", kBeijing, kShenzhen, kBeijing, kBeijing});
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(json.status, 0);
  const std::string beijing = "\"shown\":true,\"cardNo\":\"110101199003071233\"";
  EXPECT_EQ(json.out.substr(json.out.find('\n', json.out.find('\n') + 1) + 1),
            "{\"number\":\"110101199003071233\",\"repeat\":true," + beijing +
                ",\"sex\":\"\",\"length\":\"\",\"birthday\":\"\",\"province\":\"\",\"city\":\"\","
                "\"region\":\"\",\"area\":\"\",\"addrCode\":\"\"}\n"
                "{\"number\":\"110101199003071233\",\"repeat\":true," +
                beijing +
                ",\"sex\":\"\",\"length\":\"\",\"birthday\":\"\",\"province\":\"\",\"city\":\"\","
                "\"region\":\"\",\"area\":\"\",\"addrCode\":\"\"}\n");
  EXPECT_NE(json.err.find("4 numbers: 2 shown, 0 heading only, 0 refused, 2 repeats"),
            std::string::npos)
      << json.err;

  const Outcome text = run({"-"}, "110101199003071233\n110101199003071233\n");
  EXPECT_EQ(server.requests().size(), 3u);
  EXPECT_NE(text.out.find("\n110101199003071233 (line 2, a repeat: not looked up again)\n" +
                          kit::kLabelsUtf8.cardNumber + "110101199003071233"),
            std::string::npos)
      << text.out;
}

// Only a number of the form of a card number is paid for, unless --any says otherwise.
TEST_F(LookupProgramTest, RefusesANumberWithoutTheFormUnlessAny) {
  kit::LoopbackServer server(
      [](const std::string& request) { return kit::Reply{answerFor(cardNumberOf(request))}; });
  writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
  const std::vector<std::string> notNumbers = {
      "abc", "", "1101011990030712", "11010119900307123300", "11010119900307123Y", "１１０１０１"};
  std::vector<std::string> arguments = {"--json"};
  arguments.insert(arguments.end(), notNumbers.begin(), notNumbers.end());
  arguments.push_back("110101900307123");
  const Outcome refused = run(arguments);
  EXPECT_EQ(refused.status, 1);
  ASSERT_EQ(server.requests().size(), 1u) << "only the 15-digit number is sent";
  EXPECT_EQ(cardNumberOf(server.requests()[0]), "110101900307123");
  EXPECT_EQ(occurrences(refused.out, ",\"shown\":false,\"refused\":\"not-card-form\",\"message\":"),
            notNumbers.size())
      << refused.out;
  EXPECT_NE(refused.out.find("{\"number\":\"\",\"shown\":false,\"refused\":"), std::string::npos);
  EXPECT_EQ(occurrences(refused.err, ": not looked up: not the form of a card number"),
            notNumbers.size());
  EXPECT_NE(refused.err.find("idcard-lookup: argument 3: not looked up"), std::string::npos);

  arguments.insert(arguments.begin(), "--any");
  const Outcome any = run(arguments);
  // Looked up, each showing the heading; only those whose digit groups pass are sent.
  EXPECT_EQ(any.status, 1) << any.err;
  EXPECT_EQ(any.out.find("refused"), std::string::npos) << any.out;
  std::vector<std::string> sent;
  for (const std::string& request : server.requests()) sent.push_back(cardNumberOf(request));
  std::sort(sent.begin() + 1, sent.end());
  EXPECT_EQ(sent,
            (std::vector<std::string>{"110101900307123", "1101011990030712", "11010119900307123300",
                                      "11010119900307123Y", "110101900307123"}));
}

// The progress line shows on a terminal (a pseudo-terminal here) and nowhere else.
TEST_F(LookupProgramTest, ShowsProgressOnlyOnATerminal) {
  startStandin();
  int terminal = -1;
  int side = -1;
  ASSERT_EQ(openpty(&terminal, &side, nullptr, nullptr, nullptr), 0);
  const std::string sidePath = ttyname(side);
  const Outcome onTerminal = runTo(commandLine({kBeijing, kShenzhen}, nullptr),
                                   folder_.filePath("out"), "C.UTF-8", sidePath);
  close(side);
  std::string shown;
  char buffer[4096];
  for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;) shown.append(buffer, got);
  close(terminal);
  EXPECT_EQ(onTerminal.status, 0);
  EXPECT_NE(shown.find("\r0/2"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r2/2 +2"), std::string::npos) << "rows done of all, answers paid" << shown;
  // Cleared before the summary.
  EXPECT_NE(shown.find("\r      \ridcard-lookup: 2 numbers: 2 shown"), std::string::npos) << shown;

  const Outcome inFile = run({kBeijing, kShenzhen});
  EXPECT_EQ(inFile.err.find('\r'), std::string::npos) << inFile.err;
  EXPECT_EQ(inFile.err.find("/2"), std::string::npos) << inFile.err;
  EXPECT_NE(inFile.err.find("2 numbers: 2 shown"), std::string::npos) << inFile.err;
}

// An interrupt starts nothing more; the lookups under way are paid, so they are waited for and
// printed, and the summary says what was not looked up. A second interrupt gives them up at
// once: a service that holds them no longer holds the run, and the summary counts them as sent
// (they may have been paid).
TEST_F(LookupProgramTest, AnInterruptLosesNothingAndASecondEndsTheRunAtOnce) {
  const struct {
    const char* name;
    int signal;
    bool twice;
    int status;
    const char* summary;
  } rows[] = {
      {"SIGINT", SIGINT, false, 130,
       "6 numbers: 3 shown, 0 heading only, 0 refused, 0 repeats, 0 failed, 0 gave nothing, 3 "
       "not looked up; 6 distinct, 3 sent, 3 answered, 0 lost\n"},
      {"SIGTERM", SIGTERM, false, 143,
       "6 numbers: 3 shown, 0 heading only, 0 refused, 0 repeats, 0 failed, 0 gave nothing, 3 "
       "not looked up; 6 distinct, 3 sent, 3 answered, 0 lost\n"},
      {"SIGINT twice", SIGINT, true, 130,
       "6 numbers: 1 shown, 0 heading only, 0 refused, 0 repeats, 0 failed, 0 gave nothing, 3 "
       "not looked up; 6 distinct, 3 sent, 1 answered, 0 lost\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::vector<std::string> numbers = distinctNumbers(6);
    Gate gate;
    kit::LoopbackServer server(
        [&](const std::string& request) {
          const std::string number = cardNumberOf(request);
          if (number != numbers[0]) gate.pass();
          return kit::Reply{answerFor(number)};
        },
        kit::LoopbackServer::Serving::Concurrently);
    writeSettings(kCode, server.url(""));
    std::vector<std::string> arguments = {IDQ_LOOKUP_PATH, "--json", "--jobs", "2"};
    arguments.insert(arguments.end(), numbers.begin(), numbers.end());
    kit::ChildProcess program;
    const std::string err = folder_.filePath("err");
    ASSERT_TRUE(program.start(arguments, environment("C.UTF-8"), folder_.filePath("out"), err));
    // The first is answered at once; then two are held under way.
    ASSERT_TRUE(kit::waitFor([&] { return server.requests().size() == 3; }, 20s,
                             "three lookups, two of them held"));
    kill(program.pid(), row.signal);
    ASSERT_TRUE(
        kit::waitFor([&] { return kit::readFile(err).find("interrupted") != std::string::npos; },
                     20s, "the program to say it was interrupted"));
    int status = -1;
    if (row.twice) {
      kill(program.pid(), row.signal);
      // Well before the server's held answers would come (the gate holds them for 20 s).
      ASSERT_TRUE(program.waitExit(10s, status)) << "the second interrupt did not end the run";
      gate.open();
    } else {
      gate.open();
      ASSERT_TRUE(program.waitExit(30s, status));
      EXPECT_EQ(printedNumbers(kit::readFile(folder_.filePath("out"))),
                std::vector<std::string>(numbers.begin(), numbers.begin() + 3));
    }
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(server.requests().size(), 3u) << "no lookup after the interrupt";
    const std::string said = kit::readFile(err);
    EXPECT_NE(said.find("idcard-lookup: interrupted: no further lookup; waiting for the 2 under "
                        "way\n"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find(row.summary), std::string::npos) << said;
  }
}

// Behind one slow lookup, the others run ahead of the output by a bounded amount only: were the
// output to fail then, no more than that many paid answers would be lost.
TEST_F(LookupProgramTest, RunsAheadOfTheOutputByABoundedAmount) {
  const std::vector<std::string> numbers = distinctNumbers(100);
  Gate gate;
  kit::LoopbackServer server(
      [&](const std::string& request) {
        const std::string number = cardNumberOf(request);
        if (number == numbers[1]) gate.pass();
        return kit::Reply{answerFor(number)};
      },
      kit::LoopbackServer::Serving::Concurrently);
  writeSettings(kCode, server.url(""));
  std::vector<std::string> arguments = {IDQ_LOOKUP_PATH, "--json", "--any", "--jobs", "2"};
  arguments.insert(arguments.end(), numbers.begin(), numbers.end());
  kit::ChildProcess program;
  ASSERT_TRUE(program.start(arguments, environment("C.UTF-8"), folder_.filePath("out"),
                            folder_.filePath("err")));
  // The first, the slow one, and answers held for 16 x 2 less the one under way.
  constexpr std::size_t kBound = 2 + 16 * 2 - 1;
  ASSERT_TRUE(kit::waitFor([&] { return server.requests().size() >= kBound; }, 20s,
                           std::to_string(kBound) + " lookups while one is held",
                           [&] { return std::to_string(server.requests().size()) + " came"; }));
  // Waiting for what must not come: the plain poll, which gives up without failing.
  EXPECT_FALSE(kit::waitFor([&] { return server.requests().size() > kBound; }, 1s))
      << server.requests().size() << " lookups while one was held";
  gate.open();
  int status = -1;
  ASSERT_TRUE(program.waitExit(30s, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server.requests().size(), numbers.size());
  EXPECT_EQ(printedNumbers(kit::readFile(folder_.filePath("out"))), numbers);
}

// A refused code would be refused for every number: the run stops at the first.
TEST_F(LookupProgramTest, ARefusedCodeStopsTheRun) {
  for (const int status : {401, 403}) {
    SCOPED_TRACE(status);
    kit::LoopbackServer server(
        [status](const std::string&) { return kit::Reply{httpReply(status, "{\"msg\":\"no\"}")}; });
    writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
    const Outcome outcome = run({"--jobs", "4", kBeijing, kShenzhen, kDongcheng1949});
    EXPECT_EQ(outcome.status, 5);
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(outcome.out, block(kBeijing, kHeadingLine));
    EXPECT_NE(outcome.err.find("stopped: the service refused the application code (HTTP status " +
                               std::to_string(status) +
                               "), so it would refuse every lookup; mend it with idcard-query "
                               "--settings: 2 more not looked up\n"),
              std::string::npos)
        << outcome.err;
  }
}

// 429 and 503 are waited for and tried again, at most three tries in all; nothing else is ever
// sent twice.
TEST_F(LookupProgramTest, ABusyServiceIsWaitedFor) {
  const struct {
    const char* name;
    int status;
    const char* retryAfter;
    int busyAnswers;
    std::size_t requests;
    int exit;
  } rows[] = {
      {"429 with Retry-After, then an answer", 429, "Retry-After: 0\r\n", 2, 3, 0},
      {"503 without Retry-After, then an answer", 503, "", 1, 2, 0},
      {"429 until the tries run out", 429, "Retry-After: 0\r\n", 10, 3, 4},
      {"500 is never sent again", 500, "Retry-After: 0\r\n", 10, 1, 4},
      {"502 is never sent again", 502, "", 10, 1, 4},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::atomic<int> answers{0};
    kit::LoopbackServer server([&](const std::string& request) {
      if (answers++ < row.busyAnswers) {
        return kit::Reply{httpReply(row.status, "busy", row.retryAfter)};
      }
      return kit::Reply{answerFor(cardNumberOf(request))};
    });
    writeSettings(kCode, "http://127.0.0.1:" + std::to_string(server.port()));
    const Outcome outcome = run({"--json", kBeijing});
    EXPECT_EQ(outcome.status, row.exit);
    EXPECT_EQ(server.requests().size(), row.requests);
    if (row.exit == 4) {
      EXPECT_NE(outcome.out.find(
                    "\"failed\":\"http-status\",\"message\":\"the service answered with HTTP "
                    "status " +
                    std::to_string(row.status)),
                std::string::npos)
          << outcome.out;
    } else {
      EXPECT_NE(outcome.out.find("\"shown\":true"), std::string::npos) << outcome.out;
    }
  }
}

// The wait a busy service asks for reaches the lookup, whatever the case of its header.
TEST(BusyAnswerTest, TheFetchKeepsRetryAfter) {
  const struct {
    const char* name;
    const char* headerLines;
    const char* retryAfter;
  } rows[] = {
      {"none", "", ""},
      {"seconds", "Retry-After: 7\r\n", "7"},
      {"any case, blanks around", "retry-AFTER:   12 \r\n", "12"},
      {"a date", "Retry-After: Thu, 31 Dec 2026 00:00:05 GMT\r\n", "Thu, 31 Dec 2026 00:00:05 GMT"},
      {"another header ending alike", "X-Retry-After: 9\r\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string reply = httpReply(429, "busy", row.headerLines);
    kit::LoopbackServer server([&reply](const std::string&) { return kit::Reply{reply}; });
    WebLookupFetch fetch;
    const FetchResult result =
        fetch.fetch(Text(server.url("/IDcard?cardno=1")), Text("Authorization:APPCODE x"));
    EXPECT_EQ(result.status, 429);
    EXPECT_EQ(result.retryAfter, Text(row.retryAfter));
  }
}

}  // namespace
}  // namespace idq::lookuptest
