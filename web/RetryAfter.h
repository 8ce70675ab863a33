#pragma once

#include "text/Text.h"

namespace idq {

// The seconds an HTTP Retry-After value asks to wait: delta-seconds, or an HTTP date
// ("Sun, 06 Nov 1994 08:49:37 GMT") less `now` (Unix time) and never below 0; a delta too large
// for the type gives its largest value. -1 when the value is empty or is neither form. Blanks
// around the value are ignored; names of days and months are English, whatever the locale.
[[nodiscard]] long long retryAfterSeconds(const Text& value, long long now);

}  // namespace idq
