#pragma once

#include <cstddef>
#include <string_view>

// The two rules for where a character of GBK text ends, side by side. Offsets are 0-based.
namespace idq::doubleByte {

// The text operations' rule: any byte 0x80 and above leads a pair with the byte after it,
// whatever that byte is. Searches, trims, splits and positions step over text by it.
[[nodiscard]] constexpr bool leadsPair(unsigned char byte) { return byte >= 0x80; }

// Real GBK characters: a lead byte 81..FE followed by a second byte 40..7E or 80..FE. The
// code-page conversion and the script literals go by it, since that is what a converter takes
// as one character.
[[nodiscard]] constexpr bool isGbkLead(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }
[[nodiscard]] constexpr bool isGbkTrail(unsigned char byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// How many bytes the GBK conversion reads as one character at an offset: 2 for a real GBK
// character, else 1; 0 at or past the end.
[[nodiscard]] constexpr int gbkCharacterLength(std::string_view gbk, std::size_t offset) {
  if (offset >= gbk.size()) return 0;
  const bool pair = offset + 1 < gbk.size() && isGbkLead(static_cast<unsigned char>(gbk[offset])) &&
                    isGbkTrail(static_cast<unsigned char>(gbk[offset + 1]));
  return pair ? 2 : 1;
}

}  // namespace idq::doubleByte
