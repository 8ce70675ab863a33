#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "web/WebSendGate.h"

namespace idq {

// The gate at which a run's lookups wait, connected, before they send: closed until the run
// opens it (then every one waiting goes, and every later one at once) or shuts it (then each is
// dropped unsent). Once open or shut it stays so. Any thread.
class SendGate final : public WebSendGate {
 public:
  // With a hold above zero, the gate of a lone request (WebSendGate::loneHold).
  explicit SendGate(std::chrono::milliseconds loneHold = {}) : loneHold_(loneHold) {}

  // Lets every request go; nothing once shut.
  void open();
  // Drops every request that waits and every later one; nothing once open.
  void shut();
  [[nodiscard]] bool isClosed() const;

  Verdict awaitSend(std::chrono::steady_clock::time_point deadline) override;
  [[nodiscard]] std::chrono::milliseconds loneHold() const override { return loneHold_; }

 private:
  enum class State { Closed, Open, Shut };

  void settle(State state);

  const std::chrono::milliseconds loneHold_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  State state_ = State::Closed;
};

}  // namespace idq
