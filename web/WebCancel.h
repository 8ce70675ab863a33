#pragma once

#include <atomic>
#include <functional>
#include <mutex>

namespace idq {

// A cancel that one thread gives and an exchange on another thread takes at once: the
// exchange's wait for the network is woken, not left to its next periodic check.
class WebCancel {
 public:
  WebCancel() = default;
  WebCancel(const WebCancel&) = delete;
  WebCancel& operator=(const WebCancel&) = delete;

  // Ends the exchange under way, and every later one given this cancel.
  void cancel();
  [[nodiscard]] bool cancelled() const { return cancelled_.load(); }

  // For the exchange: `wake` runs, under this cancel's lock, when a cancel comes while it is
  // set; an empty one clears it, and once that returns `wake` runs no more.
  void setWaker(std::function<void()> wake);

 private:
  std::atomic<bool> cancelled_{false};
  std::mutex mutex_;
  std::function<void()> wake_;
};

}  // namespace idq
