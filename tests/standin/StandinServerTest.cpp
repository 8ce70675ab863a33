#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "json/JsonDocument.h"
#include "standin/StandinService.h"
#include "tests/kit/LoopbackClient.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TestAuthority.h"
#include "text/CodePage.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;
using kit::LoopbackClient;
using kit::SilentClients;
using kit::StandinProcess;

constexpr const char* kCode = "3f9d2c7a1e5b4f608a2d9c3e7b1f5a40";
constexpr const char* kNumber = "110101199003071234";
// Every wait of these tests ends by then at the latest.
constexpr auto kDeadline = 10s;

// HTTP/1.1 keeps a connection open unless told otherwise, so Close adds a header and KeepOpen just
// leaves it out.
enum class Then { Close, KeepOpen };

// The query goes in as it stands, so tests can send percent escapes, even broken ones. A raw space
// or line break in it would spoil the request line.
std::string lookupRequest(const std::string& query, Then then = Then::Close) {
  return "GET /IDcard?cardno=" + query + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: APPCODE " +
         kCode + "\r\n" + (then == Then::Close ? "Connection: close\r\n" : "") + "\r\n";
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  // The search resumes one character after the last match, so overlapping matches count as well.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// The whole answer to one request on a fresh connection; empty when there is none in time.
std::string exchange(int port, const std::string& request) {
  return kit::exchange(port, request, kDeadline);
}

// Header names are case-insensitive, so answers are lowered before a header is searched for. The
// cast to unsigned char matters because tolower is undefined for negative values, which UTF-8
// bytes can be in a signed char.
std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first blank line ends the headers. An answer without one, such as the empty string of a
// timeout, gives an empty body.
std::string bodyOf(const std::string& answer) {
  const auto end = answer.find("\r\n\r\n");
  return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Well-formed UTF-8: no stray continuation byte, no overlong form, no surrogate, nothing past
// U+10FFFF.
bool isValidUtf8(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[at]);
    std::size_t length = 1;
    std::uint32_t point = lead;
    // Each lead byte sets the length and leaves its payload bits in point. E4 B8 AD, for example,
    // starts with 4, becomes 138 and then 4E2D, all in hex.
    if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      point = lead & 0x07u;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      point = lead & 0x0Fu;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      point = lead & 0x1Fu;
    } else if (lead >= 0x80) {
      return false;
    }
    if (at + length > bytes.size()) return false;
    for (std::size_t next = 1; next < length; ++next) {
      const auto byte = static_cast<unsigned char>(bytes[at + next]);
      if ((byte & 0xC0u) != 0x80u) return false;
      point = (point << 6) | (byte & 0x3Fu);
    }
    const std::uint32_t smallest = length == 4 ? 0x10000 : length == 3 ? 0x800 : 0;
    // The lead byte alone does not settle these cases: ED A0 80 decodes to the surrogate D800, and
    // F4 90 80 80 to 110000, just past the end.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

class StandinServerTest : public ::testing::Test {
 protected:
  // A failed assertion here skips the test body, so no test runs against a server that did not
  // start.
  void SetUp() override { ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode)); }
  void TearDown() override { standin_.stop(); }

  kit::TemporaryFolder folder_;
  StandinProcess standin_;
};

TEST_F(StandinServerTest, TricklingClientsDoNotHoldUpOthers) {
  // Twenty clients that never finish a request: most send it a byte at a time, the last few
  // send nothing at all.
  constexpr int kClients = 20;
  constexpr int kTrickling = 16;
  std::vector<LoopbackClient> slow;
  for (int i = 0; i < kClients; ++i) {
    slow.emplace_back(standin_.port(), kDeadline);
    ASSERT_TRUE(slow.back().connected());
  }
  std::atomic<bool> done{false};
  std::thread trickle([&] {
    const std::string request = lookupRequest(kNumber);
    // One byte goes out about every 200 ms, so the 143 bytes of the request would take over 28
    // seconds, well past the deadline: no client completes it while the lookup below waits. Send
    // results are ignored because the server may drop a slow client.
    for (std::size_t at = 0; !done && at < request.size(); ++at) {
      for (int i = 0; i < kTrickling; ++i) static_cast<void>(slow[i].send(request.substr(at, 1)));
      for (int wait = 0; wait < 4 && !done; ++wait) std::this_thread::sleep_for(50ms);
    }
  });

  const std::string answer = exchange(standin_.port(), lookupRequest(kNumber));
  // The thread uses locals of this test by reference and must be joined before they go. It looks
  // at done every 50 ms, so the join is quick.
  done = true;
  trickle.join();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
  EXPECT_EQ(bodyOf(answer), StandinService::answerJson(kNumber));
}

TEST_F(StandinServerTest, SilentClientsThatReconnectDoNotStarveOthers) {
  struct Case {
    const char* name;
    std::vector<std::string> switches;
  };
  // The second gives them twice the slots there are, for longer than the test runs.
  const Case cases[] = {
      {"room for them all", {}},
      {"more of them than room", {"--most-connections", "20", "--idle-seconds", "60"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The fixture's server runs with default switches, so each case replaces it with one of its
    // own.
    standin_.stop();
    ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, c.switches));
    const SilentClients silent(standin_.port(), 40, kDeadline);
    // Connected first, they are taken in first; each lookup after them is still answered.
    for (int i = 0; i < 3; ++i) {
      const std::string answer = exchange(standin_.port(), lookupRequest(kNumber));
      EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << "lookup " << i << ": " << answer;
      EXPECT_EQ(bodyOf(answer), StandinService::answerJson(kNumber));
    }
    // If the silent clients had not got their connections, the lookups above would prove nothing.
    EXPECT_TRUE(silent.connected());
  }
}

TEST_F(StandinServerTest, ADelayedAnswerHoldsUpNoOtherClient) {
  // Longer than a connection may stay idle: a delayed answer is not dropped for it.
  standin_.stop();
  ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, {"--delay-ms", "4000"}));
  LoopbackClient delayed(standin_.port(), kDeadline);
  ASSERT_TRUE(delayed.connected());
  ASSERT_TRUE(delayed.send(lookupRequest(kNumber)));
  // Other requests, one after the other, are answered while the lookup waits.
  const std::string other = "GET /other HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(exchange(standin_.port(), other).substr(0, 12), "HTTP/1.1 404") << i;
    // No input yet means that the other answers overtook the lookup. All three must arrive within
    // its 4 seconds, and the 404 shows that the delay does not apply to them.
    EXPECT_FALSE(delayed.hasInput()) << i;
  }
  const std::string answer = delayed.receiveAll();
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
  EXPECT_EQ(bodyOf(answer), StandinService::answerJson(kNumber));
}

TEST_F(StandinServerTest, AnswerIsValidJsonWhateverTheNumberHolds) {
  struct Case {
    const char* name;
    std::string query;
    // The JSON text of idCard in the answer, between its quotes.
    std::string idCard;
  };
  const std::string replacement = "\xEF\xBF\xBD";
  // Each byte that belongs to no valid character becomes one replacement character: the cut-off E4
  // B8 gives two, the surrogate ED A0 80 three. After a bad lead byte, decoding resumes at the
  // next byte, so the 28 in C3 28 survives as a parenthesis. Control bytes, NUL and 7F included,
  // come back as JSON escapes.
  const Case cases[] = {
      {"empty", "", ""},
      {"high bytes", "%80%FF", replacement + replacement},
      {"invalid sequence", "%C3%28", replacement + "("},
      {"cut-off character", "%E4%B8", replacement + replacement},
      {"overlong slash", "%C0%AF", replacement + replacement},
      {"surrogate", "%ED%A0%80", replacement + replacement + replacement},
      {"past U+10FFFF", "%F4%90%80%80", replacement + replacement + replacement + replacement},
      {"GBK bytes", "%D6%D0", replacement + replacement},
      {"stray byte then digit", "%FF1", replacement + "1"},
      {"valid character kept", "%E4%B8%AD", "\xE4\xB8\xAD"},
      {"control bytes", "%00%01%1F%7F", "\\u0000\\u0001\\u001f\\u007f"},
      {"quotes and backslashes", "%22%5C%27", "\\\"\\\\'"},
      {"percent junk", "%ZZ%4%", "%ZZ%4%"},
      {"percent decoded once", "%2541", "%41"},
      {"plus is a space", "1+2", "1 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string answer = exchange(standin_.port(), lookupRequest(c.query));
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    const std::string body = bodyOf(answer);
    EXPECT_TRUE(isValidUtf8(body)) << body;
    JsonDocument document;
    // The body is UTF-8 and is converted to GBK for the parser.
    EXPECT_TRUE(document.Parse(utf8ToGbk(body))) << body;
    // The format error is told in the body; the HTTP status stays 200.
    EXPECT_EQ(document.GetText("status"), Text("202"));
    EXPECT_EQ(body, R"({"status":"202","msg":"身份证号码格式错误","idCard":")" + c.idCard + "\"}");
  }
}

TEST_F(StandinServerTest, KeepsAConnectionForTheNextRequest) {
  standin_.stop();
  ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, {"--log-connections"}));
  const char* numbers[] = {"110101199003071233", "440304198812120025", "11010519491231002X"};
  LoopbackClient client(standin_.port(), kDeadline);
  ASSERT_TRUE(client.connected());
  for (const char* number : numbers) {
    SCOPED_TRACE(number);
    ASSERT_TRUE(client.send(lookupRequest(number, Then::KeepOpen)));
    // The connection stays open, so this read must stop at the end of one answer. Waiting for the
    // close, as receiveAll does below, would not work here.
    const std::string answer = client.receiveAnswer();
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    EXPECT_EQ(lowered(answer).find("connection: close"), std::string::npos) << answer;
    EXPECT_EQ(bodyOf(answer), StandinService::answerJson(number));
  }
  // The last request asks for the end: the answer comes, then the close.
  ASSERT_TRUE(client.send(lookupRequest(kNumber)));
  const std::string last = client.receiveAll();
  EXPECT_EQ(bodyOf(last), StandinService::answerJson(kNumber)) << last;
  // Four requests went out, and the log has one line per connection, so a count of 1 proves that
  // they shared it.
  EXPECT_EQ(occurrences(standin_.output(), "connection\n"), 1u) << standin_.output();
}

// Two lookups over HTTPS through the web layer, which keeps its connection, against a server
// certificate of the test authority; one more against a certificate of another authority is
// refused. The CA store is read once per process, so this runs in a fresh one.
int looksUpOverHttps() {
  // The return value tells the step that failed: 2 for certificates or environment, 3 for starting
  // the servers, 4 for a wrong lookup, 5 for a stranger that was accepted, 6 for the counts of the
  // good server and 7 for a lookup that reached the other one.
  const kit::TestAuthority trusted;
  const kit::TestAuthority stranger;
  if (!trusted.made() || !stranger.made()) return 2;
  // This must come before the first WebRequest, since a CA store that has been read is not read
  // again.
  if (setenv("CURL_CA_BUNDLE", trusted.authorityPath().c_str(), 1) != 0) return 2;
  const kit::TemporaryFolder folder;
  const kit::TemporaryFolder otherFolder;
  StandinProcess standin;
  StandinProcess impostor;
  const auto tls = [](const kit::TestAuthority& authority) {
    return std::vector<std::string>{"--tls-cert",        authority.certificatePath(),
                                    "--tls-key",         authority.keyPath(),
                                    "--log-connections", "--log-lookups"};
  };
  if (!standin.start(IDQ_STANDIN_PATH, folder.path(), kCode, tls(trusted)) ||
      !impostor.start(IDQ_STANDIN_PATH, otherFolder.path(), kCode, tls(stranger))) {
    return 3;
  }
  if (standin.address().rfind("https://", 0) != 0) return 3;
  const auto lookUp = [](const StandinProcess& server, const std::string& number, int& status) {
    Text headers(std::string("Authorization: APPCODE ") + kCode);
    WebRequestParameters parameters;
    parameters.headers = &headers;
    parameters.status = &status;
    const Bytes body = WebRequest(Text(server.address() + "/IDcard?cardno=" + number), parameters);
    return std::string(body.view());
  };
  const char* numbers[] = {"110101199003071233", "440304198812120025"};
  for (const char* number : numbers) {
    int status = 0;
    // The order matters: || evaluates its left side first, so lookUp has filled in status before
    // it is compared.
    if (lookUp(standin, number, status) != StandinService::answerJson(number) || status != 200) {
      return 4;
    }
  }
  // Starts at -1 so that the 0 expected below must have been written by the call.
  int refusedStatus = -1;
  if (!lookUp(impostor, kNumber, refusedStatus).empty() || refusedStatus != 0) return 5;
  const std::string output = standin.output();
  // Two lookups over one connection show that the web layer reused it.
  if (occurrences(output, "connection\n") != 1 || occurrences(output, "lookup\n") != 2) return 6;
  // The impostor may see a connection attempt, but no lookup may get through to it.
  return occurrences(impostor.output(), "lookup\n") == 0 ? 0 : 7;
}

TEST(StandinTlsTest, LooksUpOverHttpsOnOneConnection) {
  // In this style the child runs the test program anew instead of going on from a fork, so it does
  // not inherit a CA store that an earlier test made the process read.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(looksUpOverHttps()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace idq
