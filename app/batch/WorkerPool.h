#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/batch/LookupWorker.h"

namespace idq {

// N threads, each with a LookupWorker of its own; numbers in, answers out. Each answer is also
// a count on the event descriptor, for a poll beside the run's other descriptors. Each worker
// opens ahead the connection of its first lookup as it starts.
class WorkerPool {
 public:
  struct Done {
    std::size_t number;
    WorkerAnswer answer;
  };

  WorkerPool(const Settings& settings, const FetchMaker& makeFetch, int workers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // -1 when none could be made: then look for answers now and then.
  [[nodiscard]] int eventDescriptor() const { return event_; }

  // The number's request waits at `gate`, when given, once connected.
  void start(std::size_t number, const std::string& typed, WebSendGate* gate = nullptr);
  [[nodiscard]] std::deque<Done> takeDone();
  // Ends every lookup under way as soon as it can, and starts no other; gives the numbers that
  // no worker had taken yet (they will give no answer).
  [[nodiscard]] std::vector<std::size_t> cancel();

 private:
  struct Task {
    std::size_t number;
    std::string typed;
    WebSendGate* gate;
  };

  void work(const Settings& settings, const FetchMaker& makeFetch);

  int event_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::deque<Done> done_;
  std::vector<LookupWorker*> workers_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace idq
