#pragma once

#include <chrono>
#include <thread>

namespace idq::kit {

// Polls `condition` every 50 ms until it holds or `limit` passes; gives its last value. For
// helpers and benchmarks; a test waits through the overload in tests/kit/WaitOrFail.h, which
// fails the test when it gives up.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace idq::kit
