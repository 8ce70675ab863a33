#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace idq::kit {

// A TCP socket connected to 127.0.0.1 at `port`, close-on-exec and the caller's to close; -1
// when nothing listens there.
int connectLoopback(int port);

// The same, its connect left under way (non-blocking), as to a host that may never answer.
int startConnectLoopback(int port);

// A TCP socket listening on 127.0.0.1 at a port the kernel picks, given in `port`, with
// `backlog` as listen() takes it; close-on-exec and the caller's to close; -1 when it could not
// be made.
int listenLoopback(int backlog, int& port);

// A client connection to 127.0.0.1, closed at the end. Every wait on it ends by its deadline.
class LoopbackClient {
 public:
  LoopbackClient(int port, std::chrono::milliseconds deadline);
  ~LoopbackClient();
  LoopbackClient(LoopbackClient&& other) noexcept;
  LoopbackClient& operator=(LoopbackClient&& other) noexcept;
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  [[nodiscard]] bool connected() const { return fd_ >= 0; }
  [[nodiscard]] int fd() const { return fd_; }
  // Whether anything, or the end, has come in yet, without waiting.
  [[nodiscard]] bool hasInput() const;
  // False when not all of the bytes could be sent.
  bool send(std::string_view bytes);
  // Everything the server sends until it closes, or until the deadline.
  std::string receiveAll();
  // One HTTP answer, its head and the body of its Content-Length, leaving the connection
  // open; what came when it closes or the deadline passes first.
  std::string receiveAnswer();

 private:
  int fd_ = -1;
  std::chrono::milliseconds deadline_;
};

// The whole answer to one request on a fresh connection; empty when none comes by the deadline.
std::string exchange(int port, const std::string& request, std::chrono::milliseconds deadline);

// Clients that connect and say nothing, and connect again as soon as they are dropped, until
// the end of the scope (three deadlines at the longest).
class SilentClients {
 public:
  SilentClients(int port, int count, std::chrono::milliseconds deadline);
  ~SilentClients();
  SilentClients(const SilentClients&) = delete;
  SilentClients& operator=(const SilentClients&) = delete;

  // False once a connection, first or again, has failed.
  [[nodiscard]] bool connected() const { return connected_; }
  // How many times they have connected again.
  [[nodiscard]] int reconnects() const { return reconnects_; }

 private:
  void reconnect();

  int port_;
  std::chrono::milliseconds deadline_;
  std::vector<LoopbackClient> clients_;
  std::atomic<bool> done_{false};
  std::atomic<bool> connected_{true};
  std::atomic<int> reconnects_{0};
  std::thread thread_;
};

}  // namespace idq::kit
