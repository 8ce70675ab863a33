#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/link/LatencyLink.h"
#include "tests/kit/LoopbackClient.h"

namespace idq::bench {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kOneWay = 25ms;
// Every wait of these tests ends by then at the latest.
constexpr auto kDeadline = 20s;

// Sends back what it reads on each connection, on a thread of its own, and closes its side
// once the client has ended its stream and all is sent back.
class EchoServer {
 public:
  EchoServer() {
    listener_ = kit::listenLoopback(64, port_);
    if (listener_ < 0) return;
    acceptor_ = std::thread([this] {
      while (!stopping_) {
        pollfd ready{listener_, POLLIN, 0};
        if (poll(&ready, 1, 50) <= 0) continue;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) echoes_.emplace_back([this, connection] { echo(connection); });
      }
    });
  }
  ~EchoServer() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    for (std::thread& echo : echoes_) echo.join();
    if (listener_ >= 0) close(listener_);
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  [[nodiscard]] int port() const { return port_; }

 private:
  void echo(int connection) {
    const auto end = Clock::now() + kDeadline;
    char buffer[16384];
    while (!stopping_ && Clock::now() < end) {
      pollfd ready{connection, POLLIN, 0};
      if (poll(&ready, 1, 50) <= 0) continue;
      const ssize_t count = recv(connection, buffer, sizeof buffer, 0);
      if (count <= 0) break;
      if (send(connection, buffer, static_cast<std::size_t>(count), MSG_NOSIGNAL) != count) break;
    }
    close(connection);
  }

  int listener_ = -1;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  std::vector<std::thread> echoes_;
};

// Bytes that differ from stream to stream and from place to place, so that a swapped, lost
// or repeated piece shows.
std::string pattern(int stream, std::size_t length) {
  std::string bytes(length, '\0');
  std::uint32_t state = 2166136261u ^ static_cast<std::uint32_t>(stream);
  for (char& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Waits for `length` bytes, or the end, or the deadline.
std::string receive(int fd, std::size_t length) {
  std::string received;
  const auto end = Clock::now() + kDeadline;
  while (received.size() < length && Clock::now() < end) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 50) <= 0) continue;
    char buffer[16384];
    const ssize_t count = recv(fd, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
  }
  return received;
}

TEST(LatencyLinkTest, ARoundTripTakesTwiceTheDelayAtLeast) {
  const EchoServer echo;
  ASSERT_GT(echo.port(), 0);
  const LatencyLink link(echo.port(), kOneWay);
  ASSERT_GT(link.port(), 0);
  kit::LoopbackClient client(link.port(), kDeadline);
  ASSERT_TRUE(client.connected());
  struct Case {
    const char* name;
    // The fewest one-way delays it takes: the first also waits for the handshake's round trip.
    int oneWays;
  };
  const Case cases[] = {{"first on the connection", 4}, {"second", 2}, {"third", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto start = Clock::now();
    ASSERT_TRUE(client.send("ping"));
    EXPECT_EQ(receive(client.fd(), 4), "ping");
    EXPECT_GE(Clock::now() - start, c.oneWays * kOneWay);
  }
  EXPECT_EQ(link.connectionCount(), 1);
}

TEST(LatencyLinkTest, BytesArriveWholeAndInOrderOnManyConnectionsAtOnce) {
  const EchoServer echo;
  ASSERT_GT(echo.port(), 0);
  const LatencyLink link(echo.port(), kOneWay);
  ASSERT_GT(link.port(), 0);
  // More than the link holds in one direction before it stops reading.
  constexpr int kStreams = 12;
  constexpr std::size_t kLength = 3 << 20;
  std::vector<std::string> received(kStreams);
  std::vector<std::thread> streams;
  for (int stream = 0; stream < kStreams; ++stream) {
    streams.emplace_back([&, stream] {
      kit::LoopbackClient client(link.port(), kDeadline);
      if (!client.connected()) return;
      const std::string bytes = pattern(stream, kLength);
      // Written in pieces of changing size while the echo comes back, then the end.
      std::thread sender([&] {
        std::size_t at = 0;
        for (std::size_t piece = 1; at < bytes.size(); piece = piece * 3 % 70001 + 1) {
          const std::size_t length = std::min(piece, bytes.size() - at);
          if (!client.send(std::string_view(bytes).substr(at, length))) return;
          at += length;
        }
        shutdown(client.fd(), SHUT_WR);
      });
      received[stream] = client.receiveAll();
      sender.join();
    });
  }
  for (std::thread& stream : streams) stream.join();
  for (int stream = 0; stream < kStreams; ++stream) {
    SCOPED_TRACE(stream);
    const std::string expected = pattern(stream, kLength);
    ASSERT_EQ(received[stream].size(), expected.size());
    EXPECT_TRUE(received[stream] == expected);
  }
  EXPECT_EQ(link.connectionCount(), kStreams);
}

TEST(LatencyLinkTest, ATargetThatIsNotThereClosesTheConnection) {
  // A port that was free a moment ago: nothing listens there.
  int port = -1;
  {
    const EchoServer gone;
    port = gone.port();
  }
  const LatencyLink link(port, kOneWay);
  kit::LoopbackClient client(link.port(), kDeadline);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send("ping"));
  EXPECT_EQ(client.receiveAll(), "");
  // Closed, not merely quiet until the deadline.
  char byte = 0;
  const ssize_t after = recv(client.fd(), &byte, 1, MSG_DONTWAIT);
  EXPECT_TRUE(after == 0 || (after < 0 && errno != EAGAIN)) << after;
}

}  // namespace
}  // namespace idq::bench
