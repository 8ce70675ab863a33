/*
 * Drives WebRequest against servers on the loopback and checks both ends of the exchange: the
 * bytes that arrived and what the caller gets back. A test gives a LoopbackServer a handler that
 * makes the reply, points WebRequestParameters at its own texts, and makes the call. It then
 * compares the returned body, the texts the call wrote through those pointers, and the requests
 * the server recorded. Those texts are both input and output, so they are set afresh before each
 * call. Later tests cover exchanges that stall, are cancelled, find no server or cannot be set up
 * at all.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/kit/LoopbackServer.h"
#include "text/TextOps.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using kit::LoopbackServer;
using kit::okReply;
using kit::Reply;

// Expected on the wire whenever the caller's header text names no agent. It is absent from the
// completed header text handed back, so the two are compared separately.
const std::string kDefaultAgentLine =
    "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

Text textOf(const std::string& bytes) { return Text(bytes); }
Bytes bytesFrom(std::string_view data) { return Bytes(data); }

// A literal's bytes, NUL bytes included.
template <std::size_t N>
std::string bytesOf(const char (&literal)[N]) {
  // N counts the terminating NUL, which is left off. Building the string from a plain pointer
  // would stop at the first NUL inside the literal and lose the rest.
  return std::string(literal, N - 1);
}

// The search resumes after the inserted text, so a replacement that itself contains the sought
// text is not expanded again. The sought text must not be empty: an empty one is found at every
// position and the loop would not end.
std::string replaceAll(std::string text, const std::string& sought, const std::string& by) {
  for (std::size_t at = text.find(sought); at != std::string::npos;
       at = text.find(sought, at + by.size())) {
    text.replace(at, sought.size(), by);
  }
  return text;
}

// What arrives for a request: the request line, Host, the agent line libcurl adds (if any),
// every line of the header text in order, Content-Length when a body goes along, the body.
std::string expectedRequest(const std::string& requestLine, const LoopbackServer& server,
                            const std::string& agentLine, const std::string& headerText,
                            const std::string* body) {
  // The order matters, as the result is compared byte for byte with what arrived. The port belongs
  // in the Host line because each server listens on a port of its own.
  std::string request =
      requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  if (!agentLine.empty()) request += agentLine + "\r\n";
  // The header text comes without a final line break, so one is added here; the empty line that
  // closes the head is added further down.
  request += headerText + "\r\n";
  // A null body and an empty one differ: null gives no Content-Length line at all, while an empty
  // body gives "Content-Length: 0", as in the row of the POST with an empty body.
  if (body != nullptr) request += "Content-Length: " + std::to_string(body->size()) + "\r\n";
  request += "\r\n";
  if (body != nullptr) request += *body;
  return request;
}

TEST(WebRequestTest, SendsTheCompletedHeaderText) {
  const struct {
    const char* name;
    int method;
    const char* headers;
    const char* cookies;  // null: omitted
    const char* bodyText;
    const char* verb;
    const char* completed;  // "{address}" stands for the request address
    // Empty when the header text has a User-Agent line of its own, in either case of letters,
    // since the agent must go out once. A name inside another line still sets the agent: "X-Info:
    // User-Agent: Bar" is sent as it is, and a separate "User-Agent: Bar" goes with it.
    std::string agentLine;  // the line libcurl adds from the agent string
    const char* body;       // null: no body sent
  } rows[] = {
      {"empty headers", 0, "", nullptr, "", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", kDefaultAgentLine, nullptr},
      {"existing lines sent unchanged", 0, "Accept: a\r\nReferer: r\r\nAccept-Language: en",
       nullptr, "", "GET", "Accept: a\r\nReferer: r\r\nAccept-Language: en", kDefaultAgentLine,
       nullptr},
      {"lower-case name does not count", 0, "accept: x", nullptr, "", "GET",
       "accept: x\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn",
       kDefaultAgentLine, nullptr},
      {"names match anywhere in the text", 0, "X-Note: Referer: none", nullptr, "", "GET",
       "X-Note: Referer: none\r\nAccept: */*\r\nAccept-Language: zh-cn", kDefaultAgentLine,
       nullptr},
      {"User-Agent line is the agent and is sent once", 0, "User-Agent: Foo", nullptr, "", "GET",
       "User-Agent: Foo\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", "",
       nullptr},
      {"empty User-Agent line is sent empty", 0, "User-Agent:", nullptr, "", "GET",
       "User-Agent:\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", "", nullptr},
      {"agent named inside another line", 0, "X-Info: User-Agent: Bar", nullptr, "", "GET",
       "X-Info: User-Agent: Bar\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn",
       "User-Agent: Bar", nullptr},
      {"lower-case agent name gives the text after the first colon", 0, "X-Info: user-agent: bar",
       nullptr, "", "GET",
       "X-Info: user-agent: bar\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn",
       "User-Agent: user-agent: bar", nullptr},
      // A header value cannot hold a line break, so the agent ends at the first one.
      {"agent cut at a line break", 0, "X: user-agent: a\r\nY: b", nullptr, "", "GET",
       "X: user-agent: a\r\nY: b\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn",
       "User-Agent: user-agent: a", nullptr},
      {"lower-case user-agent line", 0, "Accept: a\r\nuser-agent: X", nullptr, "", "GET",
       "Accept: a\r\nuser-agent: X\r\nReferer: {address}\r\nAccept-Language: zh-cn", "", nullptr},
      {"cookie list", 0, "", "a=1", "", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn\r\nCookie: a=1",
       kDefaultAgentLine, nullptr},
      {"cookie line", 0, "", "Cookie: a=1", "", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn\r\nCookie: a=1",
       kDefaultAgentLine, nullptr},
      {"supplied empty cookies add nothing", 0, "", "", "", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", kDefaultAgentLine, nullptr},
      {"POST with the default content type", 1, "", nullptr, "x=1", "POST",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded",
       kDefaultAgentLine, "x=1"},
      {"POST keeps its content type", 1, "Content-Type: text/plain", nullptr, "x=1", "POST",
       "Content-Type: text/plain\r\nAccept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn",
       kDefaultAgentLine, "x=1"},
      {"POST with an empty body", 1, "", nullptr, "", "POST",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn\r\n"
       "Content-Type: application/x-www-form-urlencoded",
       kDefaultAgentLine, ""},
      {"PUT gets no content type", 3, "", nullptr, "x=1", "PUT",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", kDefaultAgentLine, "x=1"},
      {"method 8 is GET", 8, "", nullptr, "x=1", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", kDefaultAgentLine, nullptr},
      {"method -1 is GET", -1, "", nullptr, "x=1", "GET",
       "Accept: */*\r\nReferer: {address}\r\nAccept-Language: zh-cn", kDefaultAgentLine, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // A new server for each row keeps its record to that row's single request.
    LoopbackServer server([](const std::string&) { return okReply("done"); });
    const std::string address = server.url("/p?q=1");
    // A copy, because the call completes this text in place and the table row has to stay as it
    // is.
    Text headers = row.headers;
    Text cookies = row.cookies != nullptr ? row.cookies : "";
    WebRequestParameters parameters;
    parameters.method = HttpMethodFromNumber(row.method);
    parameters.bodyText = row.bodyText;
    parameters.headers = &headers;
    // A null pointer means cookies were omitted, which is not the same input as a pointer to an
    // empty text. The rows cover both, and neither adds a Cookie line.
    parameters.cookies = row.cookies != nullptr ? &cookies : nullptr;

    EXPECT_EQ(WebRequest(textOf(address), parameters), bytesFrom("done"));

    const std::string completed = replaceAll(row.completed, "{address}", address);
    // The caller gets back the text that was sent, without the Host, agent and Content-Length
    // lines, which are seen only in the recorded request.
    EXPECT_EQ(headers, textOf(completed));
    const std::string body = row.body != nullptr ? row.body : "";
    const std::vector<std::string> requests = server.requests();
    // Stops the test here if nothing arrived, as the next check reads the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0],
              expectedRequest(std::string(row.verb) + " /p?q=1 HTTP/1.1", server, row.agentLine,
                              completed, row.body != nullptr ? &body : nullptr));
  }
}

// The index in the table is the method number, so the order of the verbs is part of what is
// checked. A 204 answer has no body, which lets one reply serve every verb, HEAD included.
TEST(WebRequestTest, SendsEveryVerbOfTheMethodTable) {
  const char* const verbs[] = {"GET",     "POST",   "HEAD",  "PUT",
                               "OPTIONS", "DELETE", "TRACE", "CONNECT"};
  for (int method = 0; method < 8; ++method) {
    SCOPED_TRACE(verbs[method]);
    LoopbackServer server([](const std::string&) {
      return Reply{"HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"};
    });
    WebRequestParameters parameters;
    parameters.method = HttpMethodFromNumber(method);
    parameters.bodyText = "b=2";
    EXPECT_TRUE(WebRequest(textOf(server.url("/v")), parameters).isEmpty());
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].substr(0, requests[0].find("\r\n")),
              std::string(verbs[method]) + " /v HTTP/1.1");
    // GET never carries a body, and HEAD cannot carry one over libcurl.
    const bool bodySent = method != 0 && method != 2;
    // Looks for the body directly after the empty line that ends the head, so the same characters
    // elsewhere in the request would not count.
    EXPECT_EQ(requests[0].find("\r\n\r\nb=2") != std::string::npos, bodySent);
  }
}

// With a body to send, empty body bytes are filled from the body text and handed back, so the
// caller sees what went out: "x=1" here. Bytes that are not empty take precedence over the text
// and come back unchanged. A GET sends neither and leaves the empty bytes empty.
TEST(WebRequestTest, BodyBytesComeFromTheBodyTextWhenEmpty) {
  LoopbackServer server([](const std::string&) { return okReply(""); });
  const struct {
    const char* name;
    int method;
    Bytes bodyBytes;
    Bytes expectedAfter;
    std::string sentBody;
  } rows[] = {
      {"empty body bytes take the text", 1, Bytes(), bytesFrom("x=1"), "x=1"},
      {"given body bytes win, NUL included", 1, Bytes(std::string("a\0b", 3)),
       Bytes(std::string("a\0b", 3)), std::string("a\0b", 3)},
      {"GET leaves them alone", 0, Bytes(), Bytes(), ""},
      // Large enough that libcurl would otherwise ask for "100-continue" first.
      {"large body goes at once", 3, Bytes(std::string(3 << 20, 'p')),
       Bytes(std::string(3 << 20, 'p')), std::string(3 << 20, 'p')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Bytes bodyBytes = row.bodyBytes;
    WebRequestParameters parameters;
    parameters.method = HttpMethodFromNumber(row.method);
    parameters.bodyText = "x=1";
    parameters.bodyBytes = &bodyBytes;
    static_cast<void>(WebRequest(textOf(server.url("/")), parameters));
    EXPECT_EQ(bodyBytes, row.expectedAfter);
    // One server serves all the rows, so the request of the current row is the last one recorded.
    const std::string request = server.requests().back();
    EXPECT_EQ(request.substr(request.find("\r\n\r\n") + 4), row.sentBody);
    // An Expect line would make the client wait for an interim answer before sending the body, and
    // this server gives only final ones.
    EXPECT_EQ(request.find("Expect:"), std::string::npos);
  }
}

// Only what cannot stand in a request line is escaped: the spaces become %20 and the two bytes
// above 7F become %B0%A1. An escape already there, %41, is neither decoded nor escaped again, and
// "/../" is not folded away, although libcurl would by default resolve dot segments.
TEST(WebRequestTest, SendsTheObjectNameAsWritten) {
  LoopbackServer server([](const std::string&) { return okReply(""); });
  const std::string address =
      "http://127.0.0.1:" + std::to_string(server.port()) + "/a b/../%41\xB0\xA1?q=1 2&r=/.";
  static_cast<void>(WebRequest(textOf(address)));
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  EXPECT_EQ(request.substr(0, request.find("\r\n")),
            "GET /a%20b/../%41%B0%A1?q=1%202&r=/. HTTP/1.1");
}

// The connection goes to the host and port taken from the address even when the address is not a
// well-formed URL. All three rows name the same server in different ways, and the request line
// shows which path was cut out of each.
TEST(WebRequestTest, GoesWhereTheDecompositionSays) {
  LoopbackServer server([](const std::string&) { return okReply("here"); });
  const std::string hostAndPort = "127.0.0.1:" + std::to_string(server.port());
  const struct {
    const char* name;
    std::string address;
    const char* requestLine;
  } rows[] = {
      {"scheme in capitals", "HTTP://" + hostAndPort + "/Up", "GET /Up HTTP/1.1"},
      {"no scheme", hostAndPort + "/plain", "GET /plain HTTP/1.1"},
      {"text before the scheme", "note http://" + hostAndPort + "/inner", "GET /inner HTTP/1.1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(WebRequest(textOf(row.address)), bytesFrom("here"));
    const std::string request = server.requests().back();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), row.requestLine);
    // The referer is the address as typed.
    EXPECT_NE(request.find("\r\nReferer: " + row.address + "\r\n"), std::string::npos);
  }
}

// Characters such as the bar, braces, quotes and brackets go out as they are, and so does a
// percent sign that starts no valid escape. Control bytes are escaped, 01 and 7F alike, since a
// raw one could break the request line. The fragment is dropped from the number sign on: "/p?a#b"
// is sent as "/p?a".
TEST(WebRequestTest, SendsOtherPathBytesRawButNoFragment) {
  LoopbackServer server([](const std::string&) { return okReply(""); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  const struct {
    const char* path;
    const char* sent;
  } rows[] = {
      {"/a|b{c}^`\\\"<>[]", "/a|b{c}^`\\\"<>[]"},
      {"/%zz/%", "/%zz/%"},
      {"/p?x=\x01\x7F", "/p?x=%01%7F"},
      {"/p?a#b", "/p?a"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    static_cast<void>(WebRequest(textOf(base + row.path)));
    const std::string request = server.requests().back();
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              std::string("GET ") + row.sent + " HTTP/1.1");
  }
}

// The merged list begins with the answer's cookies, followed by the sent ones whose names the
// answer did not set. With "a=1; b=2" sent and s=1 and b=3 set, b=2 gives way and the result is
// "s=1; b=3; a=1". Attributes such as the path stay in the header block but not in the list.
TEST(WebRequestTest, GathersAndMergesTheAnswerCookies) {
  const std::string answer =
      "HTTP/1.1 200 OK\r\nset-cookie: s=1; path=/\r\nSET-COOKIE: b=3\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\nok";
  // The names of the cookie lines come back in one spelling whatever the server used; the other
  // lines are unchanged.
  const std::string rewritten =
      "HTTP/1.1 200 OK\r\nSet-Cookie: s=1; path=/\r\nSet-Cookie: b=3\r\nContent-Length: 2\r\n"
      "Connection: close\r\n\r\n";
  const struct {
    const char* name;
    const char* cookies;  // null: omitted
    CookieMerging merging;
    Text cookiesAfter;
    Text answerCookies;
  } rows[] = {
      {"omitted cookies are not merged", nullptr, CookieMerging::Merge, "", "s=1; b=3"},
      {"merged into the sent list", "a=1; b=2", CookieMerging::Merge, "s=1; b=3; a=1",
       "s=1; b=3; a=1"},
      {"merge switched off", "a=1; b=2", CookieMerging::DoNotMerge, "a=1; b=2", "s=1; b=3"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server([&](const std::string&) { return Reply{answer}; });
    Text cookies = row.cookies != nullptr ? row.cookies : "";
    // A value from before the call, so that a text left unwritten would fail the comparison.
    Text answerCookies = "old";
    Text answerHeaders = "old";
    WebRequestParameters parameters;
    parameters.cookies = row.cookies != nullptr ? &cookies : nullptr;
    parameters.answerCookies = &answerCookies;
    parameters.answerHeaders = &answerHeaders;
    parameters.mergeCookies = row.merging;
    EXPECT_EQ(WebRequest(textOf(server.url("/")), parameters), bytesFrom("ok"));
    EXPECT_EQ(answerHeaders, textOf(rewritten));
    EXPECT_EQ(answerCookies, row.answerCookies);
    EXPECT_EQ(cookies, row.cookiesAfter);
  }
}

// The merge writes to both texts: the answer's list also receives the sent cookies, although the
// answer itself set none.
TEST(WebRequestTest, MergeWithAnAnswerThatSetsNoCookieKeepsTheSentList) {
  LoopbackServer server([](const std::string&) { return okReply("ok"); });
  Text cookies = "a=1; b=2";
  Text answerCookies;
  WebRequestParameters parameters;
  parameters.cookies = &cookies;
  parameters.answerCookies = &answerCookies;
  static_cast<void>(WebRequest(textOf(server.url("/")), parameters));
  EXPECT_EQ(cookies, "a=1; b=2");
  EXPECT_EQ(answerCookies, "a=1; b=2");
}

// The block handed back is that of the last answer alone, without an informational one before it
// and without trailers after the body; a cookie set in a trailer is not gathered either. Lines
// ended by a bare line feed come back with CR LF.
TEST(WebRequestTest, DeliversTheFinalAnswerBlockWhole) {
  // Puts the Set-Cookie line behind more than 6000 bytes, so a block cut at 5000 would lose the
  // cookie as well.
  const std::string longLine = "X-Long: " + std::string(6000, 'v');
  const struct {
    const char* name;
    std::string reply;
    std::string block;
    Text cookies;
  } rows[] = {
      {"longer than 5000 bytes",
       "HTTP/1.1 200 OK\r\n" + longLine + "\r\nSet-Cookie: late=1\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 200 OK\r\n" + longLine + "\r\nSet-Cookie: late=1\r\nContent-Length: 0\r\n\r\n",
       "late=1"},
      {"informational answer before it",
       "HTTP/1.1 103 Early Hints\r\nLink: </s>\r\n\r\n"
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
       "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"trailers after a chunked body",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nx\r\n0\r\n"
       "Set-Cookie: t=1\r\n\r\n",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", ""},
      {"bare line feeds", "HTTP/1.1 200 OK\nSet-Cookie: n=1\nContent-Length: 0\n\n",
       "HTTP/1.1 200 OK\r\nSet-Cookie: n=1\r\nContent-Length: 0\r\n\r\n", "n=1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server([&](const std::string&) { return Reply{row.reply}; });
    Text answerHeaders;
    Text answerCookies;
    WebRequestParameters parameters;
    parameters.answerHeaders = &answerHeaders;
    parameters.answerCookies = &answerCookies;
    static_cast<void>(WebRequest(textOf(server.url("/")), parameters));
    EXPECT_EQ(answerHeaders, textOf(row.block));
    EXPECT_EQ(answerCookies, row.cookies);
  }
}

TEST(WebRequestTest, FollowsRedirectsUnlessToldNot) {
  const auto handler = [](const std::string& request) {
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test. The space after the path keeps longer paths that begin the same way from
    // matching.
    if (request.rfind("GET /start ", 0) == 0) {
      return Reply{
          "HTTP/1.1 302 Found\r\nLocation: /end\r\nSet-Cookie: r=1\r\n"
          "Content-Length: 5\r\n\r\nmoved",
          0, Reply::Then::KeepOpen};
    }
    return okReply("final", "X-Final: yes\r\n");
  };
  {
    SCOPED_TRACE("followed, with the call's own cookie engine");
    LoopbackServer server(handler);
    Text answerHeaders;
    WebRequestParameters parameters;
    parameters.answerHeaders = &answerHeaders;
    EXPECT_EQ(WebRequest(textOf(server.url("/start")), parameters), bytesFrom("final"));
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].substr(0, requests[1].find("\r\n")), "GET /end HTTP/1.1");
    // No cookies were supplied, so the cookie set by the redirect is carried to the next request
    // of the same call.
    EXPECT_NE(requests[1].find("\r\nCookie: r=1\r\n"), std::string::npos);
    // Only the final answer's block is delivered.
    EXPECT_EQ(answerHeaders.view().substr(0, 15), "HTTP/1.1 200 OK");
    // The redirect's own block must be gone entirely, not merely come after the final one.
    EXPECT_EQ(find(answerHeaders, "302", CaseMode::Exact), -1);

    // The engine lived for that call only.
    static_cast<void>(WebRequest(textOf(server.url("/start"))));
    // Each call makes two requests, so index 2 is the second call's first request, where a cookie
    // surviving from the first call would show.
    ASSERT_EQ(server.requests().size(), 4u);
    EXPECT_EQ(server.requests()[2].find("Cookie:"), std::string::npos);
  }
  {
    SCOPED_TRACE("followed with cookies supplied: no engine");
    LoopbackServer server(handler);
    Text cookies;
    WebRequestParameters parameters;
    parameters.cookies = &cookies;
    EXPECT_EQ(WebRequest(textOf(server.url("/start")), parameters), bytesFrom("final"));
    ASSERT_EQ(server.requests().size(), 2u);
    // A supplied cookies text, even an empty one, turns off the carrying of cookies between the
    // hops, so r=1 is not sent on.
    EXPECT_EQ(server.requests()[1].find("Cookie:"), std::string::npos);
    // Only the final answer's cookies are gathered.
    EXPECT_EQ(cookies, "");
  }
  {
    SCOPED_TRACE("not followed");
    LoopbackServer server(handler);
    Text answerHeaders;
    WebRequestParameters parameters;
    parameters.redirects = Redirects::DoNotFollow;
    parameters.answerHeaders = &answerHeaders;
    // The redirect is then treated as the final answer: its own body and header block are
    // delivered.
    EXPECT_EQ(WebRequest(textOf(server.url("/start")), parameters), bytesFrom("moved"));
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(answerHeaders.view().substr(0, 18), "HTTP/1.1 302 Found");
  }
}

// Only the transfer coding is undone: the two chunks of 3 and 4 bytes join into 7, with the NUL
// kept. A content coding is passed through undecoded. An error status or a connection closed early
// does not discard the body, so 9 of the 100 announced bytes are still returned.
TEST(WebRequestTest, ReturnsTheBodyAsReceived) {
  const std::string big(3 * 1000 * 1000, 'z');
  const struct {
    const char* name;
    std::string reply;
    Bytes expected;
  } rows[] = {
      {"chunked",
       bytesOf("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
               "3\r\nabc\r\n4\r\n\0de\xFF\r\n0\r\n\r\n"),
       Bytes(std::string("abc\0de\xFF", 7))},
      {"content coding left alone",
       "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 7\r\n\r\nnotgzip",
       bytesFrom("notgzip")},
      {"error status body", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone",
       bytesFrom("gone")},
      {"cut off mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this",
       bytesFrom("only this")},
      {"read to the close", "HTTP/1.1 200 OK\r\n\r\n" + big, Bytes(big)},
      {"empty body", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", Bytes()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server([&](const std::string&) { return Reply{row.reply}; });
    EXPECT_EQ(WebRequest(textOf(server.url("/"))), row.expected);
  }
}

// The reply states a length of 50 MiB and the server supplies that many filler bytes, whose value
// follows from their position. A lost, repeated or shifted piece can therefore be noticed without
// keeping a second copy.
TEST(WebRequestTest, ReadsALargeBody) {
  constexpr std::uint64_t kSize = 50ull * 1024 * 1024;
  LoopbackServer server([](const std::string&) {
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\n\r\n", kSize};
  });
  const Bytes body = WebRequest(textOf(server.url("/large")));
  // The checks below index up to the stated size, so a shorter body has to end the test first.
  ASSERT_EQ(static_cast<std::uint64_t>(body.length()), kSize);
  bool same = true;
  // Samples about 12,800 positions rather than all 52,428,800. The odd step makes the samples fall
  // at changing offsets within blocks whose size is a power of two. The last byte is not on the
  // step and is checked on its own.
  for (std::uint64_t i = 0; i < kSize && same; i += 4093) {
    same = body.data()[i] == kit::fillerByte(i);
  }
  EXPECT_TRUE(same);
  EXPECT_EQ(body.data()[kSize - 1], kit::fillerByte(kSize - 1));
}

// The server keeps the connection open and says nothing more, so only the stall limit can end the
// read. What arrived until then is returned like a complete answer. When not even a header block
// came, the header text is filled with 5000 spaces.
TEST(StallTest, ASilentServerEndsTheReadWithWhatCame) {
  const struct {
    const char* name;
    std::string said;
    Bytes body;
    bool answered;
  } rows[] = {
      {"accepts and never answers", "", Bytes(), false},
      {"stops mid-body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", bytesFrom("half"),
       true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LoopbackServer server([&](const std::string&) {
      return Reply{row.said, 0, Reply::Then::Hold};
    });
    Text answerHeaders;
    WebRequestParameters parameters;
    parameters.answerHeaders = &answerHeaders;
    parameters.timeouts.stall = std::chrono::milliseconds(300);
    EXPECT_EQ(WebRequest(textOf(server.url("/")), parameters), row.body);
    if (row.answered) {
      EXPECT_EQ(answerHeaders, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
    } else {
      EXPECT_EQ(answerHeaders, spaces(5000));
    }
  }
}

// The cancel comes from a second thread while the call is blocked in the exchange. The status
// starts at -1, so the 0 found afterwards shows that the call wrote it.
TEST(CancelTest, ACancelledExchangeEndsWithoutWaitingForTheServer) {
  LoopbackServer server([](const std::string&) { return Reply{"", 0, Reply::Then::Hold}; });
  WebCancel cancel;
  int status = -1;
  Text failure;
  WebRequestParameters parameters;
  parameters.status = &status;
  parameters.failure = &failure;
  parameters.cancel = &cancel;
  // Far beyond the test's own time: only the cancel can end the exchange early.
  parameters.timeouts.stall = std::chrono::seconds(20);
  std::thread canceller([&] {
    // Waits until the server has recorded the request, so that the cancel meets an exchange under
    // way. The count limits the wait if no request ever comes; the cancel is then given anyway.
    for (int i = 0; i < 10000 && server.requests().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    cancel.cancel();
  });
  EXPECT_TRUE(WebRequest(textOf(server.url("/")), parameters).isEmpty());
  // The thread uses the server and the cancel object by reference and must end before they go, and
  // destroying a thread that is still joinable would terminate the process.
  canceller.join();
  EXPECT_EQ(failure, "the exchange was cancelled");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(server.requests().size(), 1u);
}

// A cancel given beforehand is remembered and found by the call, which then opens no connection at
// all. The failure text is the same as for an exchange cancelled midway.
TEST(CancelTest, AnExchangeCancelledBeforeItsStartSendsNothing) {
  LoopbackServer server([](const std::string&) { return okReply("{}"); });
  WebCancel cancel;
  cancel.cancel();
  Text failure;
  WebRequestParameters parameters;
  parameters.failure = &failure;
  parameters.cancel = &cancel;
  EXPECT_TRUE(WebRequest(textOf(server.url("/")), parameters).isEmpty());
  EXPECT_EQ(failure, "the exchange was cancelled");
  EXPECT_EQ(server.connectionCount(), 0);
}

TEST(WebRequestTest, NoAnswerLeavesFiveThousandSpaces) {
  // The server lives only for the inner block. Its port number outlasts it, giving an address
  // where a connection finds nobody to answer.
  int port = 0;
  {
    LoopbackServer closed([](const std::string&) { return okReply(""); });
    port = closed.port();
  }
  const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
  Text headers = "X: 1";
  Text answerHeaders = "old";
  Text answerCookies = "old";
  Text cookies = "a=1";
  WebRequestParameters parameters;
  parameters.headers = &headers;
  parameters.answerHeaders = &answerHeaders;
  parameters.answerCookies = &answerCookies;
  parameters.cookies = &cookies;
  EXPECT_TRUE(WebRequest(textOf(address), parameters).isEmpty());
  EXPECT_EQ(answerHeaders, spaces(5000));
  // The merge then leaves only the sent cookies.
  EXPECT_EQ(answerCookies, "a=1");
  EXPECT_EQ(cookies, "a=1");
  // The header text is completed even though no answer came, because that happens before the
  // connection is tried.
  EXPECT_EQ(headers, textOf("X: 1\r\nAccept: */*\r\nReferer: " + address +
                            "\r\nAccept-Language: zh-cn\r\nCookie: a=1"));
}

// Unlike a request that finds no server, one refused for its address leaves every text of the
// caller alone. The four addresses have a space in the host, no host, a user name before the host,
// and a port above 65535.
TEST(WebRequestTest, ARequestThatCannotBeSetUpChangesNothing) {
  const char* const addresses[] = {"http://a b/", "http:///x", "http://user@host/",
                                   "http://host:70000/"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    Text headers = "X: 1";
    Text answerHeaders = "old";
    Text answerCookies = "old";
    Text cookies = "a=1";
    Bytes bodyBytes;
    WebRequestParameters parameters;
    parameters.method = HttpMethod::Post;
    parameters.bodyText = "x";
    parameters.headers = &headers;
    parameters.answerHeaders = &answerHeaders;
    parameters.answerCookies = &answerCookies;
    parameters.cookies = &cookies;
    parameters.bodyBytes = &bodyBytes;
    EXPECT_TRUE(WebRequest(address, parameters).isEmpty());
    EXPECT_EQ(headers, "X: 1");
    EXPECT_EQ(answerHeaders, "old");
    EXPECT_EQ(answerCookies, "old");
    EXPECT_EQ(cookies, "a=1");
    // A POST that is set up would have copied the body text "x" into these bytes, so their staying
    // empty shows the refusal came before that step.
    EXPECT_TRUE(bodyBytes.isEmpty());
  }
}

// libcurl takes a proxy from these variables unless told otherwise, so the answer arriving shows
// that the call connects directly.
TEST(WebRequestTest, DirectAccessIgnoresTheProxyVariables) {
  LoopbackServer server([](const std::string&) { return okReply("direct"); });
  // Nothing listens on port 9 of the loopback, so a proxy from these would fail the request.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) {
    setenv(name, "http://127.0.0.1:9", 1);
  }
  const Bytes body = WebRequest(textOf(server.url("/")));
  // Cleared before the result is checked, so that later tests in the same process do not run with
  // them set.
  for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"}) unsetenv(name);
  EXPECT_EQ(body, bytesFrom("direct"));
}

}  // namespace
}  // namespace idq
