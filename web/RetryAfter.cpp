#include "web/RetryAfter.h"

#include <ctime>
#include <limits>
#include <string>

namespace idq {

long long retryAfterSeconds(const Text& value, long long now) {
  const std::string text(value.view());
  if (text.empty()) return -1;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    // More digits than any wait worth keeping: saturate instead of overflowing.
    if (text.size() > 12) return std::numeric_limits<long long>::max() / 2;
    return std::stoll(text);
  }
  std::tm date{};
  const char* end = strptime(text.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &date);
  if (end == nullptr || *end != '\0') return -1;
  const long long wait = static_cast<long long>(timegm(&date)) - now;
  return wait > 0 ? wait : 0;
}

}  // namespace idq
