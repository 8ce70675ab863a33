#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "standin/StandinService.h"

namespace idq {

// The stand-in's HTTP side on 127.0.0.1: GET /IDcard?cardno=... answered by the service, one
// request per connection. A fixed pool of workers serves the connections, and one that finds
// them all busy is closed at once. A client has a few seconds to send its whole request and
// as long to take the answer, so slow or silent clients cannot hold the others up for long.
class StandinServer {
 public:
  // Each lookup answer waits `delay` first.
  StandinServer(StandinService service, std::chrono::milliseconds delay)
      : service_(std::move(service)), delay_(delay) {}
  ~StandinServer();
  StandinServer(const StandinServer&) = delete;
  StandinServer& operator=(const StandinServer&) = delete;

  // Runs, on the worker that serves it, after each lookup has been answered; for counting.
  void setLookupAnswered(std::function<void()> handler) { lookupAnswered_ = std::move(handler); }
  // Listens on 127.0.0.1 at the port, 0 for a free one; the port, or -1.
  int listen(int port);
  // Serves connections until stop(); false when it is not listening.
  bool serve();
  // Makes serve() return once the connections in hand are done.
  void stop();

 private:
  void work();
  void serveConnection(int socket) const;

  StandinService service_;
  std::chrono::milliseconds delay_;
  std::function<void()> lookupAnswered_;
  int listener_ = -1;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<int> waiting_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
};

}  // namespace idq
