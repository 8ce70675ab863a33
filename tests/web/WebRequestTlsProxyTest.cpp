/*
 * Exercises web requests over TLS and through a proxy against loopback servers that present a test
 * certificate. CURL_CA_BUNDLE decides which certificate authority is trusted, so it has to be set
 * before a request is made. The cases that compare trusted with untrusted run in a child process
 * and report by exit status, where 0 is success and another number marks the check that failed.
 * The redirect and proxy cases run in the test process and also count the requests each server
 * received.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/kit/LoopbackServer.h"
#include "text/TextOps.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using kit::LoopbackServer;
using kit::okReply;
using kit::Reply;
using kit::TestCertificate;
using kit::TinyProxy;

Text textOf(const std::string& bytes) { return Text(bytes); }
Bytes bytesFrom(std::string_view data) { return Bytes(data); }

// Trusts the test certificate for as long as it lives.
class TrustedBundle {
 public:
  explicit TrustedBundle(const TestCertificate& certificate) {
    setenv("CURL_CA_BUNDLE", certificate.certificatePath().c_str(), 1);
  }
  ~TrustedBundle() { unsetenv("CURL_CA_BUNDLE"); }
  // A copy's destructor would unset the variable while the original still relied on it.
  TrustedBundle(const TrustedBundle&) = delete;
  TrustedBundle& operator=(const TrustedBundle&) = delete;
};

// The CA store is read once per process, so each trust set is tried in a fresh process.
int answersWhenTrusted() {
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  TrustedBundle trusted(certificate);
  LoopbackServer server([](const std::string&) { return okReply("secret"); }, &certificate);
  Text answerHeaders;
  WebRequestParameters parameters;
  parameters.answerHeaders = &answerHeaders;
  if (WebRequest(textOf(server.url("/s")), parameters) != bytesFrom("secret")) return 3;
  if (left(answerHeaders, 15) != "HTTP/1.1 200 OK") return 4;
  if (server.requests().size() != 1u) return 5;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test; it
  // stops before the port, which differs between runs.
  return server.requests()[0].rfind("GET /s HTTP/1.1\r\nHost: 127.0.0.1:", 0) == 0 ? 0 : 6;
}

int refusesWhenUntrusted() {
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  // The child inherits the environment of its parent, which may already name a bundle.
  unsetenv("CURL_CA_BUNDLE");
  LoopbackServer server([](const std::string&) { return okReply("secret"); }, &certificate);
  Text answerHeaders;
  Text failure;
  WebRequestParameters parameters;
  parameters.answerHeaders = &answerHeaders;
  parameters.failure = &failure;
  if (!WebRequest(textOf(server.url("/s")), parameters).isEmpty()) return 3;
  // A refused request is expected to leave 5000 spaces here, so callers can't take an empty
  // headers text as the sign of failure.
  if (answerHeaders != spaces(5000)) return 4;
  if (failure.isEmpty()) return 5;
  // The handshake fails before any HTTP is sent, so the server must have seen no request.
  return server.requests().empty() ? 0 : 6;
}

TEST(WebRequestTlsTest, AnswersOnlyWhenTheCertificateIsTrusted) {
  // This style starts the test binary again instead of carrying on from a fork, so the child
  // inherits no libcurl state.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    SCOPED_TRACE("trusted through CURL_CA_BUNDLE");
    EXPECT_EXIT(std::exit(answersWhenTrusted()), ::testing::ExitedWithCode(0), "");
  }
  {
    SCOPED_TRACE("untrusted");
    EXPECT_EXIT(std::exit(refusesWhenUntrusted()), ::testing::ExitedWithCode(0), "");
  }
}

// The TLS secrets of an exchange that carries the application code never reach a file. The
// check runs in a fresh process, since libcurl reads the variable once, when it starts.
TEST(WebRequestTlsTest, WritesNoKeyLogWhateverTheEnvironmentSays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In the working folder, which the fresh process shares: it runs this body again up to the
  // check, so a name made here would be made anew there.
  const std::string keyLog = "idq-keylog-test.log";
  // Clears a leftover from an earlier run, which would otherwise fail the check made after the
  // child exits.
  unlink(keyLog.c_str());
  EXPECT_EXIT(
      {
        setenv("SSLKEYLOGFILE", keyLog.c_str(), 1);
        TestCertificate certificate;
        TrustedBundle trusted(certificate);
        LoopbackServer server([](const std::string&) { return okReply("secret"); }, &certificate);
        const bool answered = WebRequest(textOf(server.url("/s"))) == bytesFrom("secret");
        std::exit(answered ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_NE(access(keyLog.c_str(), F_OK), 0) << "a key log was written";
  unlink(keyLog.c_str());
}

TEST(WebRequestTlsTest, FollowsARedirectFromHttpToHttps) {
  TestCertificate certificate;
  ASSERT_TRUE(certificate.made());
  TrustedBundle trusted(certificate);
  LoopbackServer secure([](const std::string&) { return okReply("over tls"); }, &certificate);
  const std::string target = secure.url("/t");
  // The handler holds `target` by reference, so `target` must be declared first in order to
  // outlive this server.
  LoopbackServer plain([&](const std::string&) {
    return Reply{"HTTP/1.1 301 Moved\r\nLocation: " + target + "\r\nContent-Length: 0\r\n\r\n"};
  });
  EXPECT_EQ(WebRequest(textOf(plain.url("/"))), bytesFrom("over tls"));
  EXPECT_EQ(secure.requests().size(), 1u);
}

TEST(WebRequestProxyTest, GoesThroughTheGivenProxy) {
  TinyProxy proxy;
  ASSERT_TRUE(proxy.running());
  TestCertificate certificate;
  ASSERT_TRUE(certificate.made());
  TrustedBundle trusted(certificate);
  LoopbackServer plain([](const std::string&) { return okReply("plain via proxy"); });
  LoopbackServer secure([](const std::string&) { return okReply("tunnelled"); }, &certificate);
  {
    SCOPED_TRACE("HTTP address");
    WebRequestParameters parameters;
    parameters.proxy = textOf(proxy.address());
    EXPECT_EQ(WebRequest(textOf(plain.url("/h")), parameters), bytesFrom("plain via proxy"));
    ASSERT_EQ(plain.requests().size(), 1u);
    // The proxy forwards the request and says so.
    EXPECT_NE(plain.requests()[0].find("\r\nVia: "), std::string::npos);
    // The minor version is left open because the proxy writes this request line itself; through
    // the tunnel below, the client's own line arrives unchanged.
    EXPECT_EQ(plain.requests()[0].rfind("GET /h HTTP/1.", 0), 0u);
  }
  {
    SCOPED_TRACE("HTTPS address through CONNECT");
    WebRequestParameters parameters;
    parameters.proxy = textOf(proxy.address());
    EXPECT_EQ(WebRequest(textOf(secure.url("/s")), parameters), bytesFrom("tunnelled"));
    ASSERT_EQ(secure.requests().size(), 1u);
    EXPECT_EQ(secure.requests()[0].rfind("GET /s HTTP/1.1\r\n", 0), 0u);
  }
  {
    SCOPED_TRACE("a proxy that is not there");
    WebRequestParameters parameters;
    parameters.proxy = "127.0.0.1:9";
    EXPECT_TRUE(WebRequest(textOf(plain.url("/h")), parameters).isEmpty());
    // Still the one request from the first block: a dead proxy must not lead to a direct
    // connection.
    EXPECT_EQ(plain.requests().size(), 1u);
  }
}

}  // namespace
}  // namespace idq
