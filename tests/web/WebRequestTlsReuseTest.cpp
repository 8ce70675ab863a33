// HTTPS exchanges on loopback with the CA store and the kept connections shared across the
// process. The store is read once per process, so every case runs in a fresh one and says by
// its exit status what went wrong.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/LoopbackServer.h"
#include "text/TextOps.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;
using kit::LoopbackServer;
using kit::okReply;
using kit::Reply;
using kit::TestCertificate;

// One lookup; the body, with the failure text in `failure`.
Bytes lookUp(const LoopbackServer& server, const std::string& path, Text* failure = nullptr) {
  Text cookies;
  WebRequestParameters parameters;
  parameters.cookies = &cookies;
  parameters.redirects = Redirects::DoNotFollow;
  parameters.failure = failure;
  return WebRequest(Text(server.url(path)), parameters);
}

bool answered(const LoopbackServer& server, const std::string& body) {
  Text failure;
  const Bytes got = lookUp(server, "/q", &failure);
  if (got == Bytes(std::string_view(body))) return true;
  std::fprintf(stderr, "no answer: %.*s\n", static_cast<int>(failure.view().size()),
               failure.view().data());
  return false;
}

// An answer that keeps the connection open, as a service does by default.
Reply keptReply(const std::string& body) {
  return Reply{
      "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body, 0,
      Reply::Then::KeepOpen};
}

// The test CA is the only one trusted.
bool trust(const TestCertificate& certificate) {
  return certificate.made() &&
         setenv("CURL_CA_BUNDLE", certificate.certificatePath().c_str(), 1) == 0;
}

[[noreturn]] void runAndExit(int (*body)()) {
  const int step = body();
  if (step != 0) std::fprintf(stderr, "failed at step %d\n", step);
  std::exit(step);
}

void inFreshProcess(int (*body)()) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(runAndExit(body), ::testing::ExitedWithCode(0), "");
}

int keptConnectionServesLaterLookups() {
  TestCertificate certificate;
  if (!trust(certificate)) return 2;
  LoopbackServer server([](const std::string&) { return keptReply("kept"); }, &certificate);
  for (int i = 0; i < 5; ++i) {
    if (!answered(server, "kept")) return 3;
  }
  if (server.requests().size() != 5u) return 4;
  return server.connectionCount() == 1 ? 0 : 5;
}

int serviceThatClosesEveryConnection() {
  TestCertificate certificate;
  if (!trust(certificate)) return 2;
  LoopbackServer server([](const std::string&) { return okReply("closed"); }, &certificate);
  for (int i = 0; i < 4; ++i) {
    if (!answered(server, "closed")) return 3;
  }
  if (server.requests().size() != 4u) return 4;
  return server.connectionCount() == 4 ? 0 : 5;
}

int keptConnectionDroppedBetweenLookups() {
  TestCertificate certificate;
  if (!trust(certificate)) return 2;
  // The answer says nothing of closing, so the client keeps the connection; the server drops
  // it right after.
  LoopbackServer server(
      [](const std::string&) {
        Reply reply = keptReply("dropped");
        reply.then = Reply::Then::Close;
        return reply;
      },
      &certificate);
  if (!answered(server, "dropped")) return 3;
  std::this_thread::sleep_for(300ms);
  if (!answered(server, "dropped")) return 4;
  if (server.requests().size() != 2u) return 5;
  return server.connectionCount() == 2 ? 0 : 6;
}

int keptConnectionClosedInsteadOfAnAnswer() {
  TestCertificate certificate;
  if (!trust(certificate)) return 2;
  std::atomic<int> seen{0};
  // The second request, on the kept connection, is taken and never answered.
  LoopbackServer server(
      [&](const std::string&) {
        return ++seen == 2 ? Reply{"", 0, Reply::Then::Close} : keptReply("once");
      },
      &certificate);
  if (!answered(server, "once")) return 3;
  Text failure;
  if (!lookUp(server, "/q", &failure).isEmpty()) return 4;
  if (failure.isEmpty()) return 5;
  std::this_thread::sleep_for(200ms);
  // Not sent again on a fresh connection: the service may have acted on it.
  return server.requests().size() == 2u ? 0 : 6;
}

int untrustedCertificate() {
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  // The system's own store, which does not hold the test CA.
  unsetenv("CURL_CA_BUNDLE");
  LoopbackServer server([](const std::string&) { return keptReply("never"); }, &certificate);
  for (int i = 0; i < 2; ++i) {
    Text failure;
    if (!lookUp(server, "/q", &failure).isEmpty()) return 3;
    if (failure.isEmpty()) return 4;
  }
  return server.requests().empty() ? 0 : 5;
}

int sharedStoreWithoutTheServiceCa() {
  TestCertificate trusted;
  TestCertificate other;
  if (!trust(trusted) || !other.made()) return 2;
  LoopbackServer good([](const std::string&) { return keptReply("good"); }, &trusted);
  LoopbackServer bad([](const std::string&) { return keptReply("bad"); }, &other);
  // The store is loaded and in use, with a kept connection and a TLS session beside it.
  if (!answered(good, "good")) return 3;
  Text failure;
  if (!lookUp(bad, "/q", &failure).isEmpty()) return 4;
  if (failure.isEmpty()) return 5;
  if (!bad.requests().empty()) return 6;
  if (!answered(good, "good")) return 7;
  return good.connectionCount() == 1 ? 0 : 8;
}

int storeReadOnce() {
  TestCertificate certificate;
  // A copy of the CA that goes away after the first request.
  const std::string copy = kit::trustCopyOf(certificate);
  if (copy.empty()) return 2;
  LoopbackServer first([](const std::string&) { return okReply("first"); }, &certificate);
  if (!answered(first, "first")) return 4;
  std::filesystem::remove(copy);
  // A new service, so a new connection and a new TLS context: it is given the store read before.
  LoopbackServer second([](const std::string&) { return okReply("second"); }, &certificate);
  return answered(second, "second") ? 0 : 5;
}

int lookupsOnSeveralThreads() {
  TestCertificate certificate;
  if (!trust(certificate)) return 2;
  LoopbackServer server([](const std::string&) { return okReply("many"); }, &certificate);
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        if (lookUp(server, "/q") == Bytes(std::string_view("many"))) ++good;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return good == 20 ? 0 : 3;
}

TEST(WebRequestTlsReuseTest, AKeptConnectionServesLaterLookups) {
  inFreshProcess(&keptConnectionServesLaterLookups);
}

TEST(WebRequestTlsReuseTest, AServiceThatClosesEveryConnection) {
  inFreshProcess(&serviceThatClosesEveryConnection);
}

TEST(WebRequestTlsReuseTest, AKeptConnectionDroppedBetweenLookupsIsReplaced) {
  inFreshProcess(&keptConnectionDroppedBetweenLookups);
}

TEST(WebRequestTlsReuseTest, ARequestIsNotSentAgainWhenAKeptConnectionCloses) {
  inFreshProcess(&keptConnectionClosedInsteadOfAnAnswer);
}

TEST(WebRequestTlsReuseTest, AnUntrustedCertificateIsRefused) {
  inFreshProcess(&untrustedCertificate);
}

TEST(WebRequestTlsReuseTest, TheSharedStoreRefusesAServiceWhoseCaItLacks) {
  inFreshProcess(&sharedStoreWithoutTheServiceCa);
}

TEST(WebRequestTlsReuseTest, TheCaStoreIsReadOnceForTheProcess) { inFreshProcess(&storeReadOnce); }

TEST(WebRequestTlsReuseTest, LookupsOnSeveralThreadsAtOnce) {
  inFreshProcess(&lookupsOnSeveralThreads);
}

}  // namespace
}  // namespace idq
