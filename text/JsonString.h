#pragma once

#include <string>
#include <string_view>

namespace idq {

// The bytes as a JSON string literal, quotes included, in UTF-8 whatever they are: a byte that
// is not part of a well-formed UTF-8 character becomes U+FFFD, and every control character
// (C0, DEL and the C1 controls U+0080 to U+009F) is escaped, so that no text can drive the
// terminal that shows it.
[[nodiscard]] std::string jsonString(std::string_view utf8);

}  // namespace idq
