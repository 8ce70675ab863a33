/*
 * Runs lookups over real loopback sockets, first through the whole CardQuery and then through
 * WebLookupFetch alone. The CardQuery tests pair a real fetch with a fake view, decoding and
 * documents, then read the outcome from the view, the state and the server's record of requests.
 * The direct tests check the FetchResult itself: body, reason, kind and limit. A server has to
 * exist before its address can be built, because the port comes from the running server.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "app/fetch/WebLookupFetch.h"
#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/QueryFakes.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using kit::FixedDocuments;
using kit::FixedView;
using kit::PassThroughDecoding;

using kit::LoopbackServer;
using kit::okReply;
using kit::Reply;
using kit::TestCertificate;

Bytes bytesFrom(std::string_view data) { return Bytes(data); }

// Any non-empty answer parses, and the card number reads as its own path.
FixedDocuments echoingDocuments() {
  FixedDocuments documents;
  documents.fields = {{"result.cardNo", "result.cardNo"}};
  return documents;
}

TEST(CardQueryWebTest, SendsTheLookupRequestThroughWebRequest) {
  LoopbackServer server([](const std::string&) { return okReply("{\"result\":{}}"); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  AppState state;
  // The state gets the base address without a path; the query itself adds "/IDcard?cardno=" and
  // the number from the view.
  fillConstantState(state, "7c3a9e2f51b84d06a8e5f13c92b07d4e", Text(base));
  FixedView view("110101199003071234");
  WebLookupFetch fetch;
  PassThroughDecoding decoding;
  FixedDocuments documents = echoingDocuments();
  CardQueryServices services{view, fetch, decoding, documents};

  CardQuery(state, services);

  const std::string address = base + "/IDcard?cardno=110101199003071234";
  ASSERT_EQ(server.requests().size(), 1u);
  // The whole request is compared, so header order and spacing count too. "Authorization:" has no
  // space after the colon, and Referer repeats the full address of the request.
  EXPECT_EQ(server.requests()[0],
            "GET /IDcard?cardno=110101199003071234 HTTP/1.1\r\n"
            "Host: 127.0.0.1:" +
                std::to_string(server.port()) +
                "\r\n"
                "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)\r\n"
                "Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e\r\n"
                "Accept: */*\r\n"
                "Referer: " +
                address +
                "\r\n"
                "Accept-Language: zh-cn\r\n"
                "\r\n");
  EXPECT_EQ(state.answerBody, bytesFrom("{\"result\":{}}"));
  EXPECT_FALSE(view.hidden);
  // The answer holds no card number; the fake document gives the field's path as its value.
  // Finding that path in the shown text proves that the answer got through parsing to the view.
  EXPECT_EQ(find(view.shown, "result.cardNo", CaseMode::Exact) != -1, true);
}

TEST(CardQueryWebTest, AnEmptyAnswerOpensTheNotice) {
  LoopbackServer server([](const std::string&) { return okReply(""); });
  AppState state;
  fillConstantState(state, "7c3a9e2f51b84d06a8e5f13c92b07d4e",
                    Text("http://127.0.0.1:" + std::to_string(server.port())));
  FixedView view("110101199003071234");
  WebLookupFetch fetch;
  PassThroughDecoding decoding;
  FixedDocuments documents = echoingDocuments();
  CardQueryServices services{view, fetch, decoding, documents};

  CardQuery(state, services);

  // One request shows that the notice came from an empty answer, not from a lookup that was never
  // sent.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(view.hidden);
  EXPECT_TRUE(view.noticed);
}

// Each failed lookup says why, in words that hold neither the number nor the code.
TEST(CardQueryWebTest, AFailedLookupSaysWhy) {
  const std::string code = "7c3a9e2f51b84d06a8e5f13c92b07d4e";
  const std::string number = "110101199003071234";
  // Declared before the server that takes its address, so it is destroyed after it.
  TestCertificate certificate;
  ASSERT_TRUE(certificate.made());
  LoopbackServer ok([](const std::string&) { return okReply("{}"); });
  LoopbackServer denied([](const std::string&) {
    return Reply{"HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\n{}"};
  });
  // The body is 1000000 bytes, of which the fetch keeps the first 262144 and reports the cut as a
  // failure.
  LoopbackServer huge([](const std::string&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n", 1000000};
  });
  LoopbackServer untrusted([](const std::string&) { return okReply("{}"); }, &certificate);
  // Ten bytes are promised and none sent while the connection stays open, so only a time limit can
  // end this exchange.
  LoopbackServer silent([](const std::string&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n", 0, Reply::Then::Hold};
  });
  // A port nothing listens on: bound once, then closed.
  int closedPort = 0;
  {
    LoopbackServer gone([](const std::string&) { return okReply(""); });
    closedPort = gone.port();
  }

  const WebTimeouts timeouts{std::chrono::seconds(5), std::chrono::milliseconds(300),
                             std::chrono::seconds(5)};
  // The kind is what the user is told, with the limit that the exchange ran into.
  const struct {
    const char* name;
    std::string base;
    const char* reason;  // "" for no failure
    int bodyLength;
    FetchFailure kind;
    // The unit follows the kind: bytes for CutAtLimit, the stall time's own ticks for NoAnswer,
    // and 0 where no limit was hit.
    long long limit;
  } rows[] = {
      {"an answer", ok.url(""), "", 2, FetchFailure::None, 0},
      {"an HTTP error status", denied.url(""), "HTTP status 401", 2, FetchFailure::HttpStatus, 0},
      {"an answer over the limit", huge.url(""), "longer than 262144 bytes", 262144,
       FetchFailure::CutAtLimit, static_cast<long long>(WebLookupFetch::kBodyLimit)},
      {"an untrusted certificate", untrusted.url(""), "certificate", 0, FetchFailure::Tls, 0},
      {"a silent server", silent.url(""), "", 0, FetchFailure::NoAnswer, timeouts.stall.count()},
      {"no server", "http://127.0.0.1:" + std::to_string(closedPort), "onnect", 0,
       FetchFailure::NoConnection, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    WebLookupFetch fetch(timeouts);
    const FetchResult result = fetch.fetch(Text(row.base + "/IDcard?cardno=" + number),
                                           Text("Authorization:APPCODE " + code));
    EXPECT_EQ(result.body.length(), row.bodyLength);
    const std::string reason(result.failure.view());
    // This row also has "" as its reason, yet it is a failure whose wording is left open. It must
    // be picked out by name first, or the next branch would demand an empty reason.
    if (std::string(row.name) == "a silent server") {
      EXPECT_FALSE(reason.empty());
    } else if (*row.reason == '\0') {
      EXPECT_TRUE(reason.empty()) << reason;
    } else {
      // Only a fragment has to match: "onnect" fits both "Connect" and "connect".
      EXPECT_NE(reason.find(row.reason), std::string::npos) << reason;
    }
    EXPECT_EQ(reason.find(number), std::string::npos) << reason;
    EXPECT_EQ(reason.find(code), std::string::npos) << reason;
    EXPECT_EQ(result.failureKind, row.kind);
    EXPECT_EQ(result.failureLimit, row.limit);
  }
}

// The program is closing: a cancel from another thread ends the lookup the service holds, and
// a later lookup sends nothing.
TEST(CardQueryWebTest, ACancelEndsAHeldLookupAndEveryLaterOne) {
  LoopbackServer server([](const std::string&) { return Reply{"", 0, Reply::Then::Hold}; });
  // Far beyond the test's own time: only the cancel can end the exchange early.
  WebLookupFetch fetch(
      {std::chrono::seconds(20), std::chrono::seconds(20), std::chrono::seconds(20)});
  const Text address(server.url("/IDcard?cardno=110101199003071234"));
  const Text header("Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e");
  std::thread canceller([&] {
    // Waiting for the request makes the cancel hit an exchange in progress. After 10000 rounds, at
    // least ten seconds, it cancels anyway.
    for (int i = 0; i < 10000 && server.requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fetch.cancel();
  });
  const FetchResult held = fetch.fetch(address, header);
  // Joined before the second fetch, so the cancel has surely returned by then.
  canceller.join();
  EXPECT_EQ(held.failure.bytes(), "the exchange was cancelled");
  EXPECT_EQ(held.failureKind, FetchFailure::Cancelled);
  EXPECT_TRUE(held.body.isEmpty());

  const FetchResult later = fetch.fetch(address, header);
  EXPECT_EQ(later.failure.bytes(), "the exchange was cancelled");
  // Still the held lookup's connection: the later one did not even connect.
  EXPECT_EQ(server.connectionCount(), 1);
}

}  // namespace
}  // namespace idq
