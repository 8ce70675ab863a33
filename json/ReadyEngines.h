#pragma once

#include <cstddef>
#include <vector>

#include "text/automation/DispatchObject.h"

namespace idq {

// Engines set up ahead of time for the documents that are given this supply, so that neither
// their construction nor a Parse has to wait for a set-up. Each is made by the set-up a new
// JsonDocument runs and is handed out once, never used before: a document that takes one is
// exactly as if it had set it up itself. The same documents give back here the engines they
// let go of (in Parse and when destroyed), so that ending an engine, which nothing can reach
// any more, also waits for idle time. Engines belong to the thread that made them.
class ReadyEngines {
 public:
  // How many are kept ready: the two a card query needs (construction and Parse).
  static constexpr std::size_t kKept = 2;

  // Sets up one more engine when fewer than kKept are ready. False when none was needed or the
  // engine could not be made.
  bool prepareOne();
  [[nodiscard]] std::size_t readyCount() const { return ready_.size(); }
  // Moves a ready engine into the holder, releasing what it held; false, with the holder as it
  // was, when none is ready.
  bool take(DispatchObject& engine);

  // Takes over the holder's reference, leaving the holder empty; once kKept are held, the
  // reference is released at once instead.
  void retire(DispatchObject& engine);
  // Releases one reference taken over by retire; false when none is held.
  bool releaseRetired();
  [[nodiscard]] std::size_t retiredCount() const { return retired_.size(); }

 private:
  std::vector<DispatchObject> ready_;
  std::vector<DispatchObject> retired_;
};

}  // namespace idq
