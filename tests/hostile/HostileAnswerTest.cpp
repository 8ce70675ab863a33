// Hostile answers from a loopback server, through the whole query: the real web request,
// answer decoding and JSON document. Each must end in the heading, the notice or the values,
// without a crash or a hang, and within a stated memory bound.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/fetch/WebLookupFetch.h"
#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/Utf8ToLocal.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/QueryFakes.h"
#include "tests/kit/ShownTexts.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using kit::FixedView;
using kit::LoopbackServer;
using kit::Reply;
using namespace std::string_literals;

constexpr std::size_t kMiB = 1 << 20;
const char* const kNumber = "110101199003071234";
const Text kHeading(kit::kHeadingGbk);

// A realistic answer in UTF-8, with the card number's value left to the caller.
std::string answerWithCardNo(const std::string& cardNo) {
  return "{\"status\":\"01\",\"msg\":\"\xE6\x9F\xA5\xE8\xAF\xA2\xE6\x88\x90\xE5\x8A\x9F\","
         "\"result\":{\"cardNo\":\"" +
         cardNo +
         "\",\"sex\":\"\xE7\x94\xB7\",\"length\":\"36\",\"birthday\":\"1990-03-07\","
         "\"province\":\"\xE5\x8C\x97\xE4\xBA\xAC\xE5\xB8\x82\",\"city\":\"\xE5\x8C\x97\xE4\xBA"
         "\xAC\xE5\xB8\x82\",\"region\":\"\xE4\xB8\x9C\xE5\x9F\x8E\xE5\x8C\xBA\",\"area\":\"\","
         "\"addrCode\":\"110101\"}}";
}

Reply okWith(const std::string& body, const std::string& extraHeaderLines = "") {
  return kit::okReply(body, extraHeaderLines);
}

// Peak resident memory of this process so far, in MiB.
std::size_t peakResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmHWM:") {
      std::size_t kib = 0;
      status >> kib;
      return kib / 1024;
    }
  }
  return 0;
}

struct Outcome {
  Text shown;
  bool noticed = false;
};

Outcome query(const Reply& reply, WebTimeouts timeouts = {}) {
  LoopbackServer server([&](const std::string&) { return reply; });
  AppState state;
  fillConstantState(state, "7c3a9e2f51b84d06a8e5f13c92b07d4e", Text(server.url("").c_str()));
  FixedView view(kNumber);
  WebLookupFetch fetch(timeouts);
  Utf8AnswerDecoding decoding;
  JsonAnswerDocumentFactory documents;
  CardQueryServices services{view, fetch, decoding, documents};
  CardQuery(state, services);
  return {view.shown, view.noticed};
}

bool showsTheAnswer(const Outcome& outcome) {
  return !outcome.noticed && find(outcome.shown, "110101", CaseMode::Exact) != -1;
}

class HostileAnswer : public ::testing::Test {
 protected:
  void TearDown() override {
    const std::size_t peak = peakResidentMiB();
    std::printf("peak resident memory: %zu MiB (bound %zu MiB)\n", peak, boundMiB_);
#if !defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed memory in quarantine; the bound is for the real program.
    EXPECT_LE(peak, boundMiB_) << "peak resident memory in MiB";
#endif
  }
  std::size_t boundMiB_ = 128;
};

TEST_F(HostileAnswer, HeadersOfOneMebibyte) {
  std::string lines;
  while (lines.size() < kMiB) lines += "X-Filler: " + std::string(1000, 'h') + "\r\n";
  const Outcome outcome = query(okWith(answerWithCardNo(kNumber), lines));
  // libcurl refuses an answer whose header block is this large: the exchange fails and gives
  // no body, which is the empty answer.
  EXPECT_TRUE(outcome.noticed);
  EXPECT_EQ(outcome.shown, kHeading);
}

TEST_F(HostileAnswer, TenThousandSetCookieLines) {
  std::string lines;
  for (int i = 0; i < 10000; ++i) {
    lines += "Set-Cookie: c" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  }
  // Kept under libcurl's 300 KiB limit for a header block, all of them are gathered and
  // merged, and the answer shows.
  EXPECT_TRUE(showsTheAnswer(query(okWith(answerWithCardNo(kNumber), lines))));
}

TEST_F(HostileAnswer, BodyWithZeroBytes) {
  // The answer ends at its first zero byte: cut inside the JSON, it does not parse.
  const Outcome parsedPart = query(okWith("{\"result\":{\"cardNo\":\"1101\0\"}}"s));
  EXPECT_FALSE(parsedPart.noticed);
  EXPECT_EQ(parsedPart.shown, kHeading);

  const Outcome leading = query(okWith("\0"s + answerWithCardNo(kNumber)));
  EXPECT_TRUE(leading.noticed);
  EXPECT_EQ(leading.shown, kHeading);
}

TEST_F(HostileAnswer, InvalidUtf8ShowsQuestionMarks) {
  const Outcome outcome = query(okWith(answerWithCardNo("1101\xFF\xC3(\xED\xA0\x80")));
  ASSERT_TRUE(showsTheAnswer(outcome));
  EXPECT_NE(find(outcome.shown, "1101?", CaseMode::Exact), -1);
  EXPECT_EQ(find(outcome.shown, "\xFF", CaseMode::Exact), -1);
}

TEST_F(HostileAnswer, JsonNestedAHundredThousandDeep) {
  const std::size_t depth = 100000;
  const std::string nested =
      "{\"result\":" + std::string(depth, '[') + std::string(depth, ']') + "}";
  const Outcome outcome = query(okWith(nested));
  EXPECT_FALSE(outcome.noticed);
  EXPECT_EQ(outcome.shown, kHeading);
}

// A lookup answer is a few hundred bytes: the body is cut at 256 KiB, so a larger one ends
// in the heading, fast and in little memory, while one just under the limit still shows.
TEST_F(HostileAnswer, AnswersPastTheLimitAreCutAndShowTheHeading) {
  const std::string justUnder = answerWithCardNo("110101" + std::string(250 * 1024, '7'));
  ASSERT_LT(justUnder.size(), 256u * 1024);
  EXPECT_TRUE(showsTheAnswer(query(okWith(justUnder))));

  // Two hundred MiB of one field, made on the fly by the server.
  const std::string start = answerWithCardNo("110101").substr(0, 60);
  const std::uint64_t filler = 200 * kMiB;
  const std::string head =
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(start.size() + filler) + "\r\n\r\n" +
      start;
  const Outcome outcome = query(Reply{head, filler});
  EXPECT_FALSE(outcome.noticed);
  EXPECT_EQ(outcome.shown, kHeading);
}

TEST_F(HostileAnswer, ServerThatTricklesOneByteASecond) {
  // The whole exchange has a limit; shortened here, what came by then is the answer.
  const auto started = std::chrono::steady_clock::now();
  const Outcome outcome =
      query(Reply{"HTTP/1.1 200 OK\r\nContent-Length: 600\r\n\r\n", 600, Reply::Then::Trickle},
            {std::chrono::seconds(10), std::chrono::seconds(10), std::chrono::seconds(3)});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_FALSE(outcome.noticed);
  EXPECT_EQ(outcome.shown, kHeading);
  EXPECT_LT(took, std::chrono::seconds(60));
}

}  // namespace
}  // namespace idq
