/*
 * Runs CardQuery against a loopback HTTP server: WebLookupFetch sends a real request, while the
 * view, the decoding and the answer document are simple fakes. The server has to exist first,
 * because its port becomes part of the address in the state. After the one CardQuery call, the
 * tests read the outcome from the server's recorded requests, the state and the view.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/AppState.h"
#include "app/CardQuery.h"
#include "app/WebLookupFetch.h"
#include "tests/support/FixedView.h"
#include "tests/support/LoopbackServer.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using testing::FixedView;

using testing::LoopbackServer;
using testing::okReply;

Bytes bytesFrom(std::string_view data) { return Bytes(data); }

// Hands the text back unchanged, so the tests do not depend on a character-set conversion.
class PassThroughDecoding : public AnswerDecoding {
 public:
  Text decode(const Text& utf8Text) override { return utf8Text; }
};

// Parses anything non-empty and answers every path with the path itself.
class EchoDocument : public AnswerDocument {
 public:
  bool Parse(const Text& text) override { return !text.isEmpty(); }
  Text GetText(const Text& path) override { return path; }
};

class EchoDocuments : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override { return std::make_unique<EchoDocument>(); }
};

TEST(CardQueryWebTest, SendsTheLookupRequestThroughWebRequest) {
  LoopbackServer server([](const std::string&) { return okReply("{\"result\":{}}"); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  AppState state;
  fillConstantState(state, "7c3a9e2f51b84d06a8e5f13c92b07d4e", Text(base));
  FixedView view("110101199003071234");
  WebLookupFetch fetch;
  PassThroughDecoding decoding;
  EchoDocuments documents;
  CardQueryServices services{view, fetch, decoding, documents};

  CardQuery(state, services);

  const std::string address = base + "/IDcard?cardno=110101199003071234";
  // A fatal assertion, since the next check reads the first request and there must be one.
  ASSERT_EQ(server.requests().size(), 1u);
  // The request is compared byte for byte, so header order, the missing space after
  // "Authorization:" and the closing blank line all count. The Referer repeats the full address of
  // the lookup itself.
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
  // EchoDocument answers with the path it is asked for, so finding "result.cardNo" in the shown
  // text means that this field was read and reached the view.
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
  EchoDocuments documents;
  CardQueryServices services{view, fetch, decoding, documents};

  CardQuery(state, services);

  // An empty answer is not asked for again: exactly one request goes out, and then the view is
  // hidden and the notice opens.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_TRUE(view.hidden);
  EXPECT_TRUE(view.noticed);
}

}  // namespace
}  // namespace idq
