#pragma once

#include <chrono>

namespace idq::detail {

// How long a request may take to connect, and how long it may receive nothing once connected.
struct WebTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
};

// For tests only: the durations later requests use. Gives the ones used before.
WebTimeouts setWebTimeoutsForTesting(WebTimeouts timeouts);

}  // namespace idq::detail
