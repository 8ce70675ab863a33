#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// ASCII helpers for protocol and settings texts. Bytes of 0x80 and above (GBK's lead and trail
// bytes among them) are never letters, digits or blanks here and pass through unchanged.
namespace idq::ascii {

[[nodiscard]] constexpr char toLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

[[nodiscard]] constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Space or tab: the blanks around INI values and header values.
[[nodiscard]] constexpr bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

// Space, tab, LF, VT, FF or CR: the blanks before a number.
[[nodiscard]] constexpr bool isWhitespace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

[[nodiscard]] constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (toLower(a[i]) != toLower(b[i])) return false;
  }
  return true;
}

[[nodiscard]] constexpr bool startsWithIgnoringCase(std::string_view text,
                                                    std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// Without leading and trailing spaces and tabs.
[[nodiscard]] constexpr std::string_view trimSpaceAndTab(std::string_view text) {
  while (!text.empty() && isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// True when the text holds nothing but spaces and tabs.
[[nodiscard]] constexpr bool isBlank(std::string_view text) {
  return trimSpaceAndTab(text).empty();
}

// Every byte that `mustEncode` picks as "%XX" (upper-case hex), the others as they stand.
template <typename Predicate>
[[nodiscard]] std::string percentEncode(std::string_view text, Predicate mustEncode) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  encoded.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (mustEncode(byte)) {
      encoded.push_back('%');
      encoded.push_back(kHex[byte >> 4]);
      encoded.push_back(kHex[byte & 0x0F]);
    } else {
      encoded.push_back(c);
    }
  }
  return encoded;
}

}  // namespace idq::ascii
