/*
 * Converts between texts and numbers without reporting errors: reading folds full-width
 * characters, skips blanks, takes the longest numeric beginning and ignores the rest. The reader
 * of doubles checks the syntax itself and leaves the arithmetic to the C library, while the
 * integer reader accumulates digits directly. The program's locale affects neither direction.
 */
#include <locale.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/Ascii.h"
#include "text/TextOps.h"

// The operations between texts and numbers, read and written as the original's runtime did.
namespace idq {

using View = std::string_view;

namespace {

using ascii::isDigit;
bool isBlank(char c) { return ascii::isWhitespace(c); }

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
  // Created on first use and kept for the life of the process.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

double toNumber(const Text& text) {
  // Folding lets full-width digits, signs and points count: the bytes A3 B1 become "1".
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
    // A point needs a digit on at least one side: "5." and ".5" are numbers, while "." alone gives
    // 0.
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
    // A marker without digits is dropped, so "2e+" reads as 2. D is rewritten as e for strtod:
    // "1.5D3" becomes "1.5e3", which is 1500.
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
    // Unsigned arithmetic wraps modulo 2^32 where signed overflow would be undefined: "4294967297"
    // gives 1.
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
  // At most 13 significant digits, without trailing zeros, so 0.1 + 0.2 is written as 0.3.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 13);
  std::string written(buffer, result.ptr);
  // Three exponent digits at least, as the platform's C library writes them.
  const auto e = written.find('e');
  if (e != std::string::npos) {
    // The offset e + 2 skips the letter and the sign that always follows it: "1e+20" has two
    // digits and becomes "1e+020".
    const std::size_t digits = written.size() - (e + 2);
    if (digits < 3) written.insert(e + 2, 3 - digits, '0');
  }
  return Text(std::move(written));
}

}  // namespace idq
