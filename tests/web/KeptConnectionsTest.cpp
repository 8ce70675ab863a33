// How many connections the process keeps between rounds of requests made at once.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/LoopbackServer.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;

constexpr int kDefaultKept = 8;

// Rounds of `together` requests: each answer is held until all of the round are waiting, so
// that that many are under way at once, each on a connection of its own. A round that does
// not fill within 10 s fails the test and is let go.
class Rounds {
 public:
  explicit Rounds(int together) : together_(together) {}

  void waitForTheRound() {
    std::unique_lock lock(mutex_);
    const int round = round_;
    if (++waiting_ == together_) {
      waiting_ = 0;
      ++round_;
      released_.notify_all();
      return;
    }
    if (released_.wait_for(lock, 10s, [&] { return round_ != round; })) return;
    ADD_FAILURE() << "gave up after 10 s waiting for " << together_ << " requests at once; "
                  << waiting_ << " came";
    waiting_ = 0;
    ++round_;
    released_.notify_all();
  }

 private:
  const int together_;
  std::mutex mutex_;
  std::condition_variable released_;
  int waiting_ = 0;
  int round_ = 0;
};

// A keep-alive server that answers each request once its round is full.
kit::Reply roundAnswer(Rounds& rounds) {
  rounds.waitForTheRound();
  return {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", 0, kit::Reply::Then::KeepOpen};
}

TEST(KeptConnectionsTest, RoundsOfRequestsAtOnceKeepAsManyAsSet) {
  constexpr int kAtOnce = 4;
  constexpr int kRounds = 3;
  const struct {
    const char* name;
    int kept;
    int connections;
  } rows[] = {
      {"as many as the requests at once", kAtOnce, kAtOnce},
      // Each later round opens again what was dropped.
      {"half of them", kAtOnce / 2, kAtOnce + (kRounds - 1) * kAtOnce / 2},
      {"none", 0, kAtOnce * kRounds},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Shares kept from an earlier row go now; each row talks to a server of its own.
    SetKeptConnections(0);
    SetKeptConnections(row.kept);
    Rounds rounds(kAtOnce);
    const kit::LoopbackServer server([&](const std::string&) { return roundAnswer(rounds); },
                                     kit::LoopbackServer::Serving::Concurrently);
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::atomic<int> good{0};
      std::vector<std::thread> requests;
      for (int i = 0; i < kAtOnce; ++i) {
        requests.emplace_back([&] {
          if (WebRequest(Text(server.url("/q"))) == Bytes(std::string_view("ok"))) ++good;
        });
      }
      for (std::thread& request : requests) request.join();
      answered += good;
    }
    EXPECT_EQ(answered, kAtOnce * kRounds);
    EXPECT_EQ(server.connectionCount(), row.connections);
  }
  SetKeptConnections(kDefaultKept);
}

}  // namespace
}  // namespace idq
