#pragma once

#include "text/Text.h"

namespace idq {

// The seconds a Retry-After value asks for: delta-seconds, or an HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT") less `now` (Unix time), at least 0. A delta too large to
// hold saturates. -1 when the value is empty or unreadable.
[[nodiscard]] long long retryAfterSeconds(const Text& value, long long now);

}  // namespace idq
