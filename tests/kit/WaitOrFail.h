#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/kit/WaitFor.h"

namespace idq::kit {

// "10 s", or "250 ms" for a limit of less than whole seconds.
inline std::string limitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// Waits as the plain waitFor does; when it gives up it fails the test, saying what it waited
// for and, when `now` is given, what it saw instead (called once, then). Gives whether the
// condition came, so that a caller that cannot go on can return or ASSERT on it.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit, const std::string& what) {
  if (waitFor(condition, limit)) return true;
  ADD_FAILURE() << "gave up after " << limitText(limit) << " waiting for " << what;
  return false;
}

template <typename Condition, typename Now>
bool waitFor(Condition condition, std::chrono::milliseconds limit, const std::string& what,
             Now now) {
  if (waitFor(condition, limit)) return true;
  ADD_FAILURE() << "gave up after " << limitText(limit) << " waiting for " << what << "; " << now();
  return false;
}

}  // namespace idq::kit
