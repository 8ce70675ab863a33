/*
 * Builds cells from doubles and strings. numberText takes the shortest scientific form from
 * std::to_chars and lays its digits out again around the decimal point; numberCell stores that
 * text beside the value, its format and the verdict of isExactNumber. A value that is not finite
 * still gives a Number cell, with empty text and exact false.
 */
#include "app/table/NumberCell.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace idq::table {
namespace {

constexpr double kLargestExactInteger = 9007199254740992.0;  // 2^53

}  // namespace

std::string numberText(double value) {
  if (!std::isfinite(value)) return {};
  // Negative zero compares equal to 0 too, so it never becomes "-0".
  if (value == 0) return "0";
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  if (error != std::errc()) return {};
  // The shortest form, as "-d.ddde+XX": its digits and where the decimal point goes.
  const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
  const bool negative = written.front() == '-';
  const std::size_t exponentAt = written.find('e');
  std::string digits;
  // The second argument is a length, so the sign is taken off it: "-1.5e+02" has its 'e' at 4 and
  // gives the 3 characters "1.5", digits "15".
  for (const char c : written.substr(negative ? 1 : 0, exponentAt - (negative ? 1 : 0))) {
    if (c != '.') digits += c;
  }
  // The exponent's digits after its sign; the buffer has no terminator.
  int exponent = 0;
  std::from_chars(written.data() + exponentAt + 2, written.data() + written.size(), exponent);
  if (written[exponentAt + 1] == '-') exponent = -exponent;

  std::string text = negative ? "-" : "";
  if (exponent < -7 || exponent >= 21) {
    text += digits.front();
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += exponent < 0 ? "E-" : "E+";
    text += std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    // 1.5E-3 has exponent -3, so two zeros go before "15": "0.0015".
    text += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else if (static_cast<std::size_t>(exponent) + 1 >= digits.size()) {
    // 1.5E3 needs four digits and has two, so two zeros follow: "1500".
    text += digits + std::string(static_cast<std::size_t>(exponent) + 1 - digits.size(), '0');
  } else {
    const auto point = static_cast<std::size_t>(exponent) + 1;
    text += digits.substr(0, point) + "." + digits.substr(point);
  }
  return text;
}

bool isExactNumber(double value) {
  if (!std::isfinite(value)) return false;
  if (std::trunc(value) != value) return true;
  // Above 2^53 neighbouring integers share a double: 2^53 + 1 is stored as 2^53.
  return std::fabs(value) <= kLargestExactInteger;
}

Cell numberCell(double value, std::string_view format) {
  return numberCell(value, NumberFormat(format));
}

Cell numberCell(double value, NumberFormat format) {
  Cell cell;
  cell.kind = CellKind::Number;
  cell.number = value;
  cell.text = numberText(value);
  cell.exact = isExactNumber(value);
  cell.format = format;
  return cell;
}

Cell textCell(std::string text) {
  Cell cell;
  if (text.empty()) return cell;
  cell.kind = CellKind::Text;
  cell.text = std::move(text);
  return cell;
}

}  // namespace idq::table
