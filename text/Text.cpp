/*
 * Cuts incoming bytes at the first NUL, so that length(), view() and c_str() agree on where a text
 * ends.
 */
#include "text/Text.h"

#include <cstring>

namespace idq {
namespace {

std::string_view untilNul(std::string_view bytes) {
  const auto nul = bytes.find('\0');
  return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

}  // namespace

Text::Text(const char* bytes) {
  if (bytes != nullptr) bytes_.assign(bytes, std::strlen(bytes));
}

Text::Text(std::string_view bytes) : bytes_(untilNul(bytes)) {}

// Takes over the caller's string and shortens it in place.
Text::Text(std::string&& bytes) : bytes_(std::move(bytes)) {
  const auto nul = bytes_.find('\0');
  if (nul != std::string::npos) bytes_.resize(nul);
}

}  // namespace idq
