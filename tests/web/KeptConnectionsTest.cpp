// How many connections the process keeps between rounds of requests made at once.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;

constexpr int kDefaultKept = 8;

// A keep-alive HTTP server on 127.0.0.1 that holds each answer until `together` requests are
// waiting (or a second has passed), so that that many requests are under way at once, each
// on a connection of its own. Counts the connections it accepts. Every wait is bounded.
class RoundServer {
 public:
  explicit RoundServer(int together) : together_(together) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptAll(); });
  }
  ~RoundServer() {
    stopping_ = true;
    released_.notify_all();
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& connection : connections_) connection.join();
    if (listener_ >= 0) close(listener_);
  }
  RoundServer(const RoundServer&) = delete;
  RoundServer& operator=(const RoundServer&) = delete;

  [[nodiscard]] std::string url() const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/q";
  }
  [[nodiscard]] int accepted() const { return accepted_.load(); }

 private:
  void acceptAll() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      ++accepted_;
      connections_.emplace_back([this, connection] { serve(connection); });
    }
  }

  void serve(int connection) {
    std::string pending;
    char buffer[4096];
    while (!stopping_) {
      pollfd waiting{connection, POLLIN, 0};
      if (poll(&waiting, 1, 50) <= 0) continue;
      const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) break;
      pending.append(buffer, static_cast<std::size_t>(got));
      const std::size_t end = pending.find("\r\n\r\n");
      if (end == std::string::npos) continue;
      pending.erase(0, end + 4);
      waitForTheRound();
      const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
      if (send(connection, answer.data(), answer.size(), MSG_NOSIGNAL) < 0) break;
    }
    close(connection);
  }

  void waitForTheRound() {
    std::unique_lock lock(mutex_);
    const int round = round_;
    if (++waiting_ == together_) {
      waiting_ = 0;
      ++round_;
      released_.notify_all();
      return;
    }
    released_.wait_for(lock, 1s, [&] { return round_ != round || stopping_; });
    // A round that never filled up is let go all the same.
    if (round_ == round) {
      waiting_ = 0;
      ++round_;
      released_.notify_all();
    }
  }

  const int together_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::mutex mutex_;
  std::condition_variable released_;
  int waiting_ = 0;
  int round_ = 0;
  std::thread acceptor_;
  std::vector<std::thread> connections_;
};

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
    const RoundServer server(kAtOnce);
    int answered = 0;
    for (int round = 0; round < kRounds; ++round) {
      std::atomic<int> good{0};
      std::vector<std::thread> requests;
      for (int i = 0; i < kAtOnce; ++i) {
        requests.emplace_back([&] {
          if (WebRequest(Text(server.url())) == Bytes(std::string_view("ok"))) ++good;
        });
      }
      for (std::thread& request : requests) request.join();
      answered += good;
    }
    EXPECT_EQ(answered, kAtOnce * kRounds);
    EXPECT_EQ(server.accepted(), row.connections);
  }
  SetKeptConnections(kDefaultKept);
}

}  // namespace
}  // namespace idq
