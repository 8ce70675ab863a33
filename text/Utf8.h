#pragma once

#include <cstddef>
#include <string_view>

// Well-formed UTF-8, byte by byte, for the edges that take UTF-8 from outside (the command
// line, a client's query). Positions count bytes.
namespace idq::utf8 {

// How many bytes of a well-formed UTF-8 character start at `at`; 0 for a stray continuation
// byte, an overlong form, a surrogate, a point past U+10FFFF, a cut-off character or a
// position past the end.
[[nodiscard]] constexpr std::size_t characterLength(std::string_view bytes, std::size_t at) {
  if (at >= bytes.size()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[at]);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  // The second byte's range is narrower after some leads: that rules out the overlong forms,
  // the surrogates and the points past U+10FFFF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() - at < length) return 0;
  for (std::size_t next = 1; next < length; ++next) {
    const auto byte = static_cast<unsigned char>(bytes[at + next]);
    if (byte < (next == 1 ? low : 0x80) || byte > (next == 1 ? high : 0xBF)) return 0;
  }
  return length;
}

// True when every byte belongs to a well-formed character; true for empty.
[[nodiscard]] constexpr bool isWellFormed(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = characterLength(bytes, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

}  // namespace idq::utf8
