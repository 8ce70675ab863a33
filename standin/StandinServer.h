#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "standin/StandinService.h"

namespace idq {

// The stand-in's HTTP side on 127.0.0.1: GET /IDcard?cardno=... answered by the service, one
// request per connection. One polling thread serves every connection, so a slow or silent
// client takes up a slot and nothing more, and one that sends nothing for a few seconds is
// dropped. A delayed answer sets its connection aside without holding up the others.
class StandinServer {
 public:
  // Each lookup answer waits `delay` first.
  StandinServer(StandinService service, std::chrono::milliseconds delay);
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
  std::function<void()> lookupAnswered_;
  std::unique_ptr<Http> http_;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace idq
