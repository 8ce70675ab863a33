#include "app/table/TextDecoding.h"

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
  const std::size_t end = units.size() & ~std::size_t{1};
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

}  // namespace

bool looksBinary(std::string_view bytes) {
  if (bytes.starts_with(kUtf16LittleMark) || bytes.starts_with(kUtf16BigMark)) return false;
  return bytes.substr(0, 8192).find('\0') != std::string_view::npos;
}

std::string wellFormedUtf8(std::string_view bytes) {
  if (utf8::isWellFormed(bytes)) return std::string(bytes);
  std::string clean;
  clean.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = utf8::characterLength(bytes, at);
    if (length == 0) {
      clean += kReplacement;
      ++at;
    } else {
      clean.append(bytes.substr(at, length));
      at += length;
    }
  }
  return clean;
}

std::string textFileToUtf8(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Mark)) return wellFormedUtf8(bytes.substr(kUtf8Mark.size()));
  if (bytes.starts_with(kUtf16LittleMark)) return utf16LittleToUtf8(bytes.substr(2));
  if (bytes.starts_with(kUtf16BigMark)) {
    std::string swapped(bytes.substr(2));
    for (std::size_t at = 0; at + 1 < swapped.size(); at += 2)
      std::swap(swapped[at], swapped[at + 1]);
    return utf16LittleToUtf8(swapped);
  }
  if (utf8::isWellFormed(bytes)) return std::string(bytes);
  return gbkToUtf8(bytes);
}

}  // namespace idq::table
