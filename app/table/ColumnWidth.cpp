/*
 * Measures and cuts UTF-8 text by characters, going from lead byte to lead byte and moving on even
 * through malformed text.
 */
#include "app/table/ColumnWidth.h"

namespace idq::table {
namespace {

bool isWide(char32_t point) {
  return (point >= 0x1100 && point <= 0x115F) || (point >= 0x2E80 && point <= 0x303E) ||
         (point >= 0x3041 && point <= 0xA4CF) || (point >= 0xAC00 && point <= 0xD7A3) ||
         (point >= 0xF900 && point <= 0xFAFF) || (point >= 0xFE30 && point <= 0xFE4F) ||
         (point >= 0xFF00 && point <= 0xFF60) || (point >= 0xFFE0 && point <= 0xFFE6) ||
         (point >= 0x20000 && point <= 0x3FFFD);
}

bool isContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::size_t displayWidth(std::string_view utf8) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload: for length 3 it is 0x0F, so E4 B8 AD gives 4 here
    // and 0x4E2D after the loop, which is wide and adds two.
    char32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    std::size_t next = at + 1;
    // A sequence cut short ends at the first byte that does not continue it; next is at least at +
    // 1, so the outer loop moves on.
    for (; next < at + length && next < utf8.size() && isContinuation(utf8[next]); ++next)
      point = (point << 6) | (static_cast<unsigned char>(utf8[next]) & 0x3F);
    width += isWide(point) ? 2 : 1;
    at = next;
  }
  return width;
}

std::size_t prefixLength(std::string_view utf8, std::size_t characters) {
  std::size_t at = 0;
  for (std::size_t count = 0; count < characters && at < utf8.size(); ++count) {
    ++at;
    while (at < utf8.size() && isContinuation(utf8[at])) ++at;
  }
  return at;
}

}  // namespace idq::table
