#pragma once

#include <chrono>

namespace idq::detail {

// How long a request may take to connect, how long it may receive nothing once connected,
// and how long the whole exchange may take: a server that trickles its answer never stalls,
// and the caller waits on the user-interface thread.
struct WebTimeouts {
  std::chrono::milliseconds connect{60000};
  std::chrono::milliseconds stall{30000};
  std::chrono::milliseconds total{120000};
};

// For tests only: the durations later requests use. Gives the ones used before.
WebTimeouts setWebTimeoutsForTesting(WebTimeouts timeouts);

}  // namespace idq::detail
