#include "app/batch/SendGate.h"

namespace idq {

void SendGate::open() { settle(State::Open); }

void SendGate::shut() { settle(State::Shut); }

bool SendGate::isClosed() const {
  const std::lock_guard lock(mutex_);
  return state_ == State::Closed;
}

void SendGate::settle(State state) {
  {
    const std::lock_guard lock(mutex_);
    if (state_ != State::Closed) return;
    state_ = state;
  }
  changed_.notify_all();
}

WebSendGate::Verdict SendGate::awaitSend(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  changed_.wait_until(lock, deadline, [this] { return state_ != State::Closed; });
  switch (state_) {
    case State::Open:
      return Verdict::Send;
    case State::Shut:
      return Verdict::Drop;
    case State::Closed:
      break;
  }
  return Verdict::StillClosed;
}

}  // namespace idq
