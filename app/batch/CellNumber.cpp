#include "app/batch/CellNumber.h"

#include <cmath>

namespace idq {
namespace {

constexpr std::string_view kBlanks[] = {" ", "\t", "\xE3\x80\x80" /* U+3000 */,
                                        "\xC2\xA0" /* U+00A0 */};

bool startsWithBlank(std::string_view text, std::size_t& length) {
  for (const std::string_view blank : kBlanks) {
    if (text.substr(0, blank.size()) == blank) {
      length = blank.size();
      return true;
    }
  }
  return false;
}

bool endsWithBlank(std::string_view text, std::size_t& length) {
  for (const std::string_view blank : kBlanks) {
    if (text.size() >= blank.size() && text.substr(text.size() - blank.size()) == blank) {
      length = blank.size();
      return true;
    }
  }
  return false;
}

// 1.10101199003071E+17 as a spreadsheet shows a number too long for it.
bool looksLikeScientific(std::string_view text) {
  const std::size_t e = text.find_first_of("Ee");
  if (e == std::string_view::npos || e == 0 || e + 1 >= text.size()) return false;
  const std::string_view mantissa = text.substr(0, e);
  std::string_view exponent = text.substr(e + 1);
  if (exponent.front() == '+') exponent.remove_prefix(1);
  if (exponent.empty()) return false;
  for (const char c : exponent) {
    if (c < '0' || c > '9') return false;
  }
  bool dot = false;
  for (const char c : mantissa) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

}  // namespace

CellNumber textNumber(std::string_view text) {
  CellNumber read;
  std::size_t length = 0;
  while (!text.empty() && startsWithBlank(text, length)) {
    text.remove_prefix(length);
    read.cleaning |= kCleanedBlanks;
  }
  while (!text.empty() && endsWithBlank(text, length)) {
    text.remove_suffix(length);
    read.cleaning |= kCleanedBlanks;
  }
  if (text.empty()) {
    read.fault = NumberFault::NoNumber;
    return read;
  }
  if (looksLikeScientific(text)) {
    read.number = std::string(text);
    read.fault = NumberFault::InexactNumber;
    return read;
  }
  // Full-width digits (U+FF10 to U+FF19: EF BC 90 to EF BC 99) and Ｘ ｘ (EF BC B8, EF BD 98).
  std::string number;
  number.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at, 2) == "\xEF\xBC" && at + 2 < text.size()) {
      const auto third = static_cast<unsigned char>(text[at + 2]);
      if (third >= 0x90 && third <= 0x99) {
        number += static_cast<char>('0' + (third - 0x90));
        read.cleaning |= kCleanedFullWidth;
        at += 3;
        continue;
      }
      if (third == 0xB8) {
        number += 'X';
        read.cleaning |= kCleanedFullWidth;
        at += 3;
        continue;
      }
    }
    if (text.substr(at, 3) == "\xEF\xBD\x98") {
      number += 'x';
      read.cleaning |= kCleanedFullWidth;
      at += 3;
      continue;
    }
    number += text[at];
    ++at;
  }
  if (number.size() == 18 && number.back() == 'x' && hasCardForm(number)) {
    number.back() = 'X';
    read.cleaning |= kCleanedLowerX;
  }
  read.number = std::move(number);
  return read;
}

CellNumber cellNumber(const Cell& cell) {
  switch (cell.kind) {
    case CellKind::Empty:
      return {std::string(), kCleanedNothing, NumberFault::NoNumber};
    case CellKind::Text:
      return textNumber(cell.text);
    case CellKind::Number:
      break;
  }
  // A spreadsheet's number holds at most 15 to 17 significant digits: an 18-digit card number
  // stored as one has lost its last digits, whatever it shows.
  const bool integral = std::floor(cell.number) == cell.number;
  if (!cell.exact || (integral && std::fabs(cell.number) >= 1e17)) {
    return {cell.text, kCleanedNothing, NumberFault::InexactNumber};
  }
  CellNumber read = textNumber(cell.text);
  if (read.fault == NumberFault::None) read.cleaning |= kCleanedNumberCell;
  return read;
}

std::string listNumber(const CellNumber& number) {
  return number.number.substr(0, kMaxNumberBytes + 1);
}

std::string journalNumber(const std::string& number, NumberFault cellFault) {
  return cellFault == NumberFault::NoNumber ? std::string() : number;
}

}  // namespace idq
