/*
 * Turns the bytes of a text file into UTF-8, choosing the decoder by byte order mark first and by
 * well-formedness second. firstBadByte() does the checking for the whole group: its result equals
 * the size only when nothing is wrong, and both the repair and the GBK fallback hang on that. Text
 * that is already good UTF-8 is handed back in its own buffer, with `start` telling the caller
 * where to begin.
 */
#include "app/table/TextDecoding.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "text/Bytes.h"
#include "text/CodePage.h"
#include "text/Text.h"
#include "text/Utf8.h"

namespace idq::table {
namespace {

constexpr std::string_view kUtf8Mark("\xEF\xBB\xBF", 3);
constexpr std::string_view kUtf16LittleMark("\xFF\xFE", 2);
constexpr std::string_view kUtf16BigMark("\xFE\xFF", 2);
constexpr std::string_view kReplacement("\xEF\xBF\xBD", 3);

// The conversion stops at a zero unit, so the text is converted piece by piece between them;
// a NUL character has no place in a cell and is dropped.
std::string utf16LittleToUtf8(std::string_view units) {
  std::string utf8;
  std::size_t start = 0;
  // An odd last byte is half a unit, so it is left out.
  const std::size_t end = units.size() & ~std::size_t{1};
  // The pass with at == end reads no unit; it only flushes the last piece. For the units 'A', 0,
  // 'B' (end 6) the pieces are flushed at 2 and at 6, giving "AB".
  for (std::size_t at = 0; at <= end; at += 2) {
    if (at < end && (units[at] != '\0' || units[at + 1] != '\0')) continue;
    if (at > start) {
      const Text piece = Utf16ToText(Bytes(units.substr(start, at - start)), kUtf8CodePage);
      utf8 += piece.view();
    }
    start = at + 2;
  }
  return utf8;
}

// Where the first byte that starts no well-formed character is, or the size; runs of ASCII
// are passed eight bytes at a time.
std::size_t firstBadByte(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at >= 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, bytes.data() + at, 8);
      // A byte of 0x80 or more has its top bit set, so a zero result means eight ASCII bytes,
      // whatever the machine's byte order.
      if ((word & 0x8080808080808080u) == 0) {
        at += 8;
        continue;
      }
    }
    const std::size_t length = utf8::characterLength(bytes, at);
    if (length == 0) return at;
    at += length;
  }
  return at;
}

}  // namespace

bool looksBinary(std::string_view bytes) {
  // UTF-16 writes 'A' as 41 00, so its zero bytes say nothing about being binary.
  if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark)) return false;
  return bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

bool isWellFormedUtf8(std::string_view bytes) { return firstBadByte(bytes) == bytes.size(); }

std::string wellFormedUtf8(std::string_view bytes) {
  std::size_t bad = firstBadByte(bytes);
  if (bad == bytes.size()) return std::string(bytes);
  std::string clean;
  // A replacement turns one byte into three, so the 16 spare bytes cover eight of them.
  clean.reserve(bytes.size() + 16);
  while (bad < bytes.size()) {
    clean.append(bytes.substr(0, bad));
    clean += kReplacement;
    // Only the one bad byte is dropped, and the search starts afresh after it: 61 FF 62 becomes 61
    // EF BF BD 62. `bad` counts from the new front.
    bytes.remove_prefix(bad + 1);
    bad = firstBadByte(bytes);
  }
  clean.append(bytes);
  return clean;
}

std::string textFileToUtf8(std::string bytes, std::size_t& start) {
  start = 0;
  const std::string_view view(bytes);
  if (view.starts_with(kUtf8Mark)) {
    // The mark settles the encoding, so bad bytes after it are replaced and GBK is not tried. The
    // repaired copy has no mark, hence `start` stays 0.
    if (firstBadByte(view.substr(kUtf8Mark.size())) != view.size() - kUtf8Mark.size())
      return wellFormedUtf8(view.substr(kUtf8Mark.size()));
    start = kUtf8Mark.size();
    return bytes;
  }
  if (view.starts_with(kUtf16LittleMark)) return utf16LittleToUtf8(view.substr(2));
  if (view.starts_with(kUtf16BigMark)) {
    // Swapping each pair in place makes it little-endian, so one converter serves both orders; an
    // odd last byte is not touched.
    for (std::size_t at = 2; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
    return utf16LittleToUtf8(std::string_view(bytes).substr(2));
  }
  if (firstBadByte(view) == view.size()) return bytes;
  return gbkToUtf8(view);
}

}  // namespace idq::table
