#pragma once

#include <chrono>

namespace idq {

// Where a request waits once its connection (TLS included) stands, right before it goes out,
// for its owner to let it go or to drop it; nothing of the request is sent while it waits. Its
// owner decides; the exchange only asks, from its own thread.
class WebSendGate {
 public:
  enum class Verdict { Send, Drop, StillClosed };

  virtual ~WebSendGate() = default;
  // Waits until the gate opens (Send) or is shut (Drop), but no later than `deadline`
  // (StillClosed).
  virtual Verdict awaitSend(std::chrono::steady_clock::time_point deadline) = 0;
  // Zero for a gate of one of several requests held at once: such a request leaves the
  // connection opened ahead to one that goes at once, and waits up to its own hold. Above zero
  // for a gate of a lone request held while its user decides (a window's next lookup): the
  // request takes the connection opened ahead, and waits up to this long.
  [[nodiscard]] virtual std::chrono::milliseconds loneHold() const { return {}; }
};

}  // namespace idq
