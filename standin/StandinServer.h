#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "standin/StandinService.h"

namespace idq {

// How many connections the server keeps at once, and how long one may send or take nothing.
struct ServerLimits {
  // A silent client costs a slot and little else, so there is room for many; the figure stays
  // under the usual limit of 1024 open descriptors.
  unsigned connections = 1000;
  unsigned idleSeconds = 3;
};

// The stand-in's HTTP side on 127.0.0.1: GET /IDcard?cardno=... answered by the service, one
// request per connection. One polling thread serves every connection, so a slow or silent
// client takes up a slot and nothing more, and one that stays idle too long is dropped. When
// the slots are full, a new connection takes the slot of the oldest one that has not sent
// its whole request head yet. A delayed answer sets its connection aside without holding up
// the others.
class StandinServer {
 public:
  // Each lookup answer waits `delay` first.
  StandinServer(StandinService service, std::chrono::milliseconds delay, ServerLimits limits = {});
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Runs on the polling thread after each lookup has been answered; for counting. Set it
  // before listen().
  void setLookupAnswered(std::function<void()> handler) { lookupAnswered_ = std::move(handler); }
  // Listens on 127.0.0.1 at the port, 0 for a free one, and serves from then on; the port,
  // or -1.
  int listen(int port);
  // Waits until stop(); false when it is not listening.
  bool serve();
  // Closes every connection and makes serve() return.
  void stop();

 private:
  // The HTTP library's daemon and callbacks, in the source.
  class Http;

  StandinService service_;
  std::chrono::milliseconds delay_;
  ServerLimits limits_;
  std::function<void()> lookupAnswered_;
  std::unique_ptr<Http> http_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace idq
