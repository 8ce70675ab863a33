#pragma once

#include <cstdint>
#include <string_view>

#include "text/Bytes.h"
#include "text/Text.h"
#include "text/TextArray.h"

// The text operations. Positions are 1-based byte positions; lengths count bytes.
// A byte 0x80..0xFF leads a double-byte character together with the byte after it. The
// searching, space and case operations step over such characters as units, so a match never
// begins at a second byte; left, right and mid cut bytes and may split a character.
// No operation fails: out-of-range arguments give the empty result each one names.
namespace idq {

enum class CaseMode { Exact, IgnoreCase };

[[nodiscard]] inline int length(const Text& text) { return text.length(); }

// The first n bytes (all when n exceeds the length); empty for n <= 0.
[[nodiscard]] Text left(const Text& text, int n);
// The last n bytes (all when n exceeds the length); empty for n <= 0.
[[nodiscard]] Text right(const Text& text, int n);
// n bytes from the 1-based start, cut at the end; empty when start < 1, start > length, n <= 0.
[[nodiscard]] Text mid(const Text& text, int start, int n);

// First position of sought at or after start (omitted: 1; below 1 counts as 1), or -1.
// An empty sought text gives 1 when the searched region is not empty.
[[nodiscard]] int find(const Text& text, const Text& sought, CaseMode mode);
[[nodiscard]] int find(const Text& text, const Text& sought, int start, CaseMode mode);
// Last position of sought lying wholly before start (omitted: anywhere), or -1.
[[nodiscard]] int findLast(const Text& text, const Text& sought, CaseMode mode);
[[nodiscard]] int findLast(const Text& text, const Text& sought, int start, CaseMode mode);

// Every occurrence of sought replaced, left to right; replacements are never rescanned.
// An empty text or an empty sought text gives the text unchanged.
[[nodiscard]] Text replace(const Text& text, const Text& sought, const Text& replacement,
                           CaseMode mode);
// Every occurrence of sought removed.
[[nodiscard]] Text replace(const Text& text, const Text& sought, CaseMode mode);

// The segments between exact occurrences of separator. An empty text gives no elements, an
// empty separator one; a separator at the very end gives no empty last element.
[[nodiscard]] TextArray split(const Text& text, const Text& separator);

// Spaces are the byte 0x20 and the full-width space A1 A1, nothing else.
// Spaces cut from both ends; an incomplete last character is cut instead of trailing spaces.
[[nodiscard]] Text trim(const Text& text);
// Every space removed; an incomplete last character is dropped.
[[nodiscard]] Text removeSpaces(const Text& text);
// ASCII A-Z lowered; double-byte characters are copied unchanged.
[[nodiscard]] Text toLower(const Text& text);
// Full-width ASCII forms and the full-width space rewritten as ASCII; an incomplete last
// character is dropped.
[[nodiscard]] Text foldFullWidth(const Text& text);

// The leading decimal number (exponent letters e, E, d, D) after folding, or 0.
[[nodiscard]] double toNumber(const Text& text);
// The leading decimal integer after folding, with 32-bit wrap-around, or 0.
[[nodiscard]] int toInteger(const Text& text);

// "%d".
[[nodiscard]] Text toText(int value);
// "%.13g" with at least three exponent digits ("1e+020").
[[nodiscard]] Text toText(double value);
// The bytes up to the first 0 byte, or all of them.
[[nodiscard]] Text toText(const Bytes& bytes);

[[nodiscard]] Bytes toBytes(const Text& text);
// The one-byte text of the low 8 bits of code; empty for a 0 byte.
[[nodiscard]] Text charText(int code);
// n spaces; empty for n <= 0.
[[nodiscard]] Text spaces(int n);
// n zero bytes; empty for n <= 0.
[[nodiscard]] Bytes zeroBytes(int n);
// The first max(0, min(n, length)) bytes.
[[nodiscard]] Bytes bytesLeft(const Bytes& bytes, int n);
[[nodiscard]] inline int bytesLength(const Bytes& bytes) { return bytes.length(); }

namespace detail {
inline std::string_view viewOf(const Text& text) { return text.view(); }
inline std::string_view viewOf(const char* text) { return text ? std::string_view(text) : ""; }
Text joinViews(const std::string_view* parts, int count);
Bytes joinBytes(const std::string_view* parts, int count);
}  // namespace detail

// The texts one after another.
template <typename... Parts>
[[nodiscard]] Text concat(const Parts&... parts) {
  const std::string_view views[] = {detail::viewOf(parts)...};
  return detail::joinViews(views, static_cast<int>(sizeof...(parts)));
}

// The buffers one after another.
template <typename... Parts>
[[nodiscard]] Bytes bytesConcat(const Parts&... parts) {
  const std::string_view views[] = {static_cast<const Bytes&>(parts).view()...};
  return detail::joinBytes(views, static_cast<int>(sizeof...(parts)));
}

[[nodiscard]] inline bool equals(const Text& a, const Text& b) { return a == b; }
[[nodiscard]] inline bool bytesEqual(const Bytes& a, const Bytes& b) { return a == b; }

template <typename... Values>
[[nodiscard]] constexpr std::int32_t bitOr(std::int32_t first, Values... rest) {
  return (first | ... | static_cast<std::int32_t>(rest));
}

}  // namespace idq
