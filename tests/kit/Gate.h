#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace idq::kit {

// A gate a server's handler waits at until the test opens it, such as to hold one answer back
// while others are given. After 20 s it fails the test and lets the waiting thread go on.
class Gate {
 public:
  void open() {
    {
      const std::lock_guard lock(mutex_);
      open_ = true;
    }
    opened_.notify_all();
  }
  void pass() {
    std::unique_lock lock(mutex_);
    if (!opened_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; })) {
      ADD_FAILURE() << "gave up after 20 s waiting for the test to open a gate";
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

}  // namespace idq::kit
