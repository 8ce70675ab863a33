#pragma once

#include <chrono>
#include <memory>

namespace idq::bench {

// A link with latency on loopback, for benchmarks, without root or a kernel module: it
// listens on 127.0.0.1 and relays each connection to the target port, holding every byte
// `oneWay` in each direction, the end of a stream too. A connection also costs one round
// trip before its first byte, as TCP's handshake does: the target sees it open one way
// later, and bytes the client sends before its handshake would be done wait for it. One
// thread serves every connection at once; the destructor closes them all.
class LatencyLink {
 public:
  LatencyLink(int targetPort, std::chrono::milliseconds oneWay);
  ~LatencyLink();
  LatencyLink(const LatencyLink&) = delete;
  LatencyLink& operator=(const LatencyLink&) = delete;

  // The port it listens on, or -1 when it could not.
  [[nodiscard]] int port() const;
  // How many connections it has taken in so far.
  [[nodiscard]] int connectionCount() const;
  [[nodiscard]] std::chrono::milliseconds oneWay() const { return oneWay_; }

 private:
  class Relay;

  std::chrono::milliseconds oneWay_;
  std::unique_ptr<Relay> relay_;
};

}  // namespace idq::bench
