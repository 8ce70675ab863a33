#include "text/TextOps.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "text/Fatal.h"

namespace idq {
namespace {

using View = std::string_view;
constexpr std::size_t kNone = View::npos;

bool isLead(unsigned char byte) { return byte >= 0x80; }
unsigned char byteAt(View text, std::size_t index) {
  return static_cast<unsigned char>(text[index]);
}

unsigned char foldCase(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + ('a' - 'A')) : byte;
}

bool matchesAt(View text, std::size_t at, View sought, CaseMode mode) {
  if (mode == CaseMode::Exact)
    return std::memcmp(text.data() + at, sought.data(), sought.size()) == 0;
  for (std::size_t i = 0; i < sought.size(); ++i) {
    if (foldCase(byteAt(text, at + i)) != foldCase(byteAt(sought, i))) return false;
  }
  return true;
}

// The scan position after the character at `at`, or kNone where a lead byte is the last byte
// (the scan ends there).
std::size_t stepFrom(View text, std::size_t at) {
  if (!isLead(byteAt(text, at))) return at + 1;
  return at + 1 < text.size() ? at + 2 : kNone;
}

// Steps from the scan position `at` to the first scan position at or after `target`.
// Runs of ASCII are crossed eight bytes at a time.
std::size_t advanceTo(View text, std::size_t at, std::size_t target) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  while (at < target) {
    if (at + 8 <= target) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + at, sizeof word);
      if ((word & kHighBits) == 0) {
        at += 8;
        continue;
      }
    }
    at = stepFrom(text, at);
    if (at == kNone) return kNone;
  }
  return at;
}

// The first match at a scan position reachable from `from` (itself a scan position), as a
// 0-based offset, or kNone.
std::size_t nextMatch(View text, View sought, std::size_t from, CaseMode mode) {
  if (mode == CaseMode::Exact) {
    std::size_t at = from;
    while (true) {
      const std::size_t candidate = text.find(sought, at);
      if (candidate == kNone) return kNone;
      at = advanceTo(text, at, candidate);
      if (at == kNone) return kNone;
      if (at == candidate) return candidate;
    }
  }
  for (std::size_t at = from; at != kNone && text.size() - at >= sought.size();
       at = stepFrom(text, at)) {
    if (matchesAt(text, at, sought, mode)) return at;
  }
  return kNone;
}

bool isSpaceAt(View text, std::size_t at) {
  const unsigned char byte = byteAt(text, at);
  if (byte == 0x20) return true;
  return byte == 0xA1 && at + 1 < text.size() && byteAt(text, at + 1) == 0xA1;
}

int clampLength(std::size_t size) { return static_cast<int>(size); }

}  // namespace

Text left(const Text& text, int n) {
  if (n <= 0) return {};
  return Text(text.view().substr(0, static_cast<std::size_t>(n)));
}

Text right(const Text& text, int n) {
  if (n <= 0) return {};
  const View view = text.view();
  const std::size_t count = std::min(view.size(), static_cast<std::size_t>(n));
  return Text(view.substr(view.size() - count));
}

Text mid(const Text& text, int start, int n) {
  if (start < 1 || start > text.length() || n <= 0) return {};
  return Text(text.view().substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(n)));
}

int find(const Text& text, const Text& sought, CaseMode mode) {
  return find(text, sought, 1, mode);
}

int find(const Text& text, const Text& sought, int start, CaseMode mode) {
  const View view = text.view();
  const std::size_t begin = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (begin >= view.size()) return -1;
  if (sought.isEmpty()) return 1;
  const std::size_t at = nextMatch(view, sought.view(), begin, mode);
  return at == kNone ? -1 : clampLength(at + 1);
}

int findLast(const Text& text, const Text& sought, CaseMode mode) {
  return findLast(text, sought, text.length() + 1, mode);
}

int findLast(const Text& text, const Text& sought, int start, CaseMode mode) {
  if (start <= 1) return -1;
  const View region = text.view().substr(0, static_cast<std::size_t>(start - 1));
  if (region.empty()) return -1;
  if (sought.isEmpty()) return 1;
  std::size_t last = kNone;
  for (std::size_t at = nextMatch(region, sought.view(), 0, mode); at != kNone;) {
    last = at;
    const std::size_t next = stepFrom(region, at);
    if (next == kNone) break;
    at = nextMatch(region, sought.view(), next, mode);
  }
  return last == kNone ? -1 : clampLength(last + 1);
}

Text replace(const Text& text, const Text& sought, const Text& replacement, CaseMode mode) {
  if (text.isEmpty() || sought.isEmpty()) return text;
  const View view = text.view();
  const View needle = sought.view();
  std::string result;
  result.reserve(view.size());
  std::size_t copied = 0;
  for (std::size_t at = nextMatch(view, needle, 0, mode); at != kNone;
       at = nextMatch(view, needle, copied, mode)) {
    result.append(view.substr(copied, at - copied));
    result.append(replacement.view());
    copied = at + needle.size();
    if (copied >= view.size()) break;
  }
  result.append(view.substr(std::min(copied, view.size())));
  return Text(std::move(result));
}

Text replace(const Text& text, const Text& sought, CaseMode mode) {
  return replace(text, sought, Text(), mode);
}

TextArray split(const Text& text, const Text& separator) {
  TextArray items;
  if (text.isEmpty()) return items;
  if (separator.isEmpty()) {
    items.append(text);
    return items;
  }
  const View view = text.view();
  const View needle = separator.view();
  std::size_t segment = 0;
  for (std::size_t at = nextMatch(view, needle, 0, CaseMode::Exact); at != kNone;
       at = nextMatch(view, needle, segment, CaseMode::Exact)) {
    items.append(Text(view.substr(segment, at - segment)));
    segment = at + needle.size();
    if (segment >= view.size()) break;
  }
  if (segment < view.size()) items.append(Text(view.substr(segment)));
  return items;
}

Text trim(const Text& text) {
  const View view = text.view();
  std::size_t begin = 0;
  while (begin < view.size() && isSpaceAt(view, begin))
    begin += byteAt(view, begin) == 0x20 ? 1 : 2;
  std::size_t end = view.size();
  std::size_t runStart = kNone;
  for (std::size_t at = begin; at < view.size();) {
    if (isLead(byteAt(view, at)) && at + 1 >= view.size()) {
      // An incomplete last character goes, and the spaces before it stay.
      end = at;
      runStart = kNone;
      break;
    }
    const bool space = isSpaceAt(view, at);
    if (!space) {
      runStart = kNone;
    } else if (runStart == kNone) {
      runStart = at;
    }
    at += isLead(byteAt(view, at)) ? 2 : 1;
  }
  if (runStart != kNone) end = runStart;
  return Text(view.substr(begin, end - begin));
}

Text removeSpaces(const Text& text) {
  const View view = text.view();
  std::string result;
  result.reserve(view.size());
  for (std::size_t at = 0; at < view.size();) {
    if (isLead(byteAt(view, at))) {
      if (at + 1 >= view.size()) break;
      if (!isSpaceAt(view, at)) result.append(view.substr(at, 2));
      at += 2;
    } else {
      if (byteAt(view, at) != 0x20) result.push_back(view[at]);
      ++at;
    }
  }
  return Text(std::move(result));
}

Text toLower(const Text& text) {
  std::string result(text.view());
  for (std::size_t at = 0; at < result.size();) {
    const auto byte = static_cast<unsigned char>(result[at]);
    if (isLead(byte)) {
      at += 2;
    } else {
      result[at] = static_cast<char>(foldCase(byte));
      ++at;
    }
  }
  return Text(std::move(result));
}

Text foldFullWidth(const Text& text) {
  const View view = text.view();
  std::string result;
  result.reserve(view.size());
  for (std::size_t at = 0; at < view.size();) {
    const unsigned char byte = byteAt(view, at);
    if (!isLead(byte)) {
      result.push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    if (at + 1 >= view.size()) break;
    const unsigned char second = byteAt(view, at + 1);
    char folded = 0;
    if (byte == 0xA1 && second == 0xA1) {
      folded = 0x20;
    } else if (byte == 0xA1 && second == 0xAB) {
      folded = 0x7E;
    } else if (byte == 0xA1 && (second == 0xEE || second == 0xEF)) {
      folded = 0x2A;
    } else if (byte == 0xA3 && second >= 0xA1 && second <= 0xFE) {
      folded = static_cast<char>(second - 0x80);
    }
    if (folded != 0) {
      result.push_back(folded);
    } else {
      result.append(view.substr(at, 2));
    }
    at += 2;
  }
  return Text(std::move(result));
}

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

std::size_t skipBlanks(View view) {
  std::size_t at = 0;
  while (at < view.size() && isBlank(view[at])) ++at;
  return at;
}

std::size_t digitsFrom(View view, std::size_t at) {
  while (at < view.size() && isDigit(view[at])) ++at;
  return at;
}

// Reads in the C locale whatever locale the program has set: the decimal point is ".".
double readDecimal(const std::string& number) {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

double toNumber(const Text& text) {
  const Text folded = foldFullWidth(text);
  const View view = folded.view();
  std::size_t at = skipBlanks(view);
  const std::size_t begin = at;
  if (at < view.size() && (view[at] == '+' || view[at] == '-')) ++at;
  const std::size_t intEnd = digitsFrom(view, at);
  bool hasDigits = intEnd > at;
  at = intEnd;
  std::size_t end = at;
  if (at < view.size() && view[at] == '.') {
    const std::size_t fractionEnd = digitsFrom(view, at + 1);
    if (hasDigits || fractionEnd > at + 1) {
      hasDigits = true;
      end = fractionEnd;
    }
  }
  if (!hasDigits) return 0;
  std::string number(view.substr(begin, end - begin));
  at = end;
  if (at < view.size() &&
      (view[at] == 'e' || view[at] == 'E' || view[at] == 'd' || view[at] == 'D')) {
    std::size_t exponent = at + 1;
    if (exponent < view.size() && (view[exponent] == '+' || view[exponent] == '-')) ++exponent;
    const std::size_t exponentEnd = digitsFrom(view, exponent);
    if (exponentEnd > exponent) {
      number.push_back('e');
      number.append(view.substr(at + 1, exponentEnd - (at + 1)));
    }
  }
  return readDecimal(number);
}

int toInteger(const Text& text) {
  const Text folded = foldFullWidth(text);
  const View view = folded.view();
  std::size_t at = skipBlanks(view);
  bool negative = false;
  if (at < view.size() && (view[at] == '+' || view[at] == '-')) {
    negative = view[at] == '-';
    ++at;
  }
  std::uint32_t value = 0;
  for (; at < view.size() && isDigit(view[at]); ++at) {
    value = value * 10U + static_cast<std::uint32_t>(view[at] - '0');
  }
  if (negative) value = 0U - value;
  return static_cast<int>(value);
}

Text toText(int value) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return Text(View(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

Text toText(double value) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  std::string written(buffer, result.ptr);
  // Three exponent digits at least, as the platform's C library writes them.
  const auto e = written.find('e');
  if (e != std::string::npos) {
    const std::size_t digits = written.size() - (e + 2);
    if (digits < 3) written.insert(e + 2, 3 - digits, '0');
  }
  return Text(std::move(written));
}

Text toText(const Bytes& bytes) { return Text(bytes.view()); }

Bytes toBytes(const Text& text) { return Bytes(text.view()); }

Text charText(int code) {
  const char byte = static_cast<char>(code & 0xFF);
  return Text(View(&byte, 1));
}

Text spaces(int n) {
  if (n <= 0) return {};
  return Text(std::string(static_cast<std::size_t>(n), ' '));
}

Bytes zeroBytes(int n) {
  if (n <= 0) return {};
  return Bytes(std::string(static_cast<std::size_t>(n), '\0'));
}

Bytes bytesLeft(const Bytes& bytes, int n) {
  if (n <= 0) return {};
  return Bytes(bytes.view().substr(0, static_cast<std::size_t>(n)));
}

namespace detail {

Text joinViews(const std::string_view* parts, int count) {
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].size();
  std::string result;
  result.reserve(total);
  for (int i = 0; i < count; ++i) result.append(parts[i]);
  return Text(std::move(result));
}

Bytes joinBytes(const std::string_view* parts, int count) {
  Bytes result;
  std::size_t total = 0;
  for (int i = 0; i < count; ++i) total += parts[i].size();
  result.reserve(total);
  for (int i = 0; i < count; ++i) result.append(parts[i].data(), parts[i].size());
  return result;
}

}  // namespace detail

}  // namespace idq
