#include "app/batch/CellNumber.h"

#include <algorithm>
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
  std::size_t e = 0;
  while (e < text.size() && text[e] != 'E' && text[e] != 'e') ++e;
  if (e == text.size() || e == 0 || e + 1 >= text.size()) return false;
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

bool isAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool isAsciiBlank(char c) { return c == ' ' || c == '\t'; }

// ASCII text without its blanks around it: of the blanks only space and tab are ASCII.
std::string_view trimmedAscii(std::string_view text) {
  while (!text.empty() && isAsciiBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isAsciiBlank(text.back())) text.remove_suffix(1);
  return text;
}

// textNumberByRule for ASCII text, the common case: no full-width character and no blank of more
// than one byte can be in it, so the number is the text without its blanks.
CellNumber asciiNumber(std::string_view text) {
  CellNumber read;
  const std::string_view number = trimmedAscii(text);
  if (number.size() != text.size()) read.cleaning |= kCleanedBlanks;
  if (number.empty()) {
    read.fault = NumberFault::NoNumber;
    return read;
  }
  read.number.assign(number);
  if (looksLikeScientific(number)) {
    read.fault = NumberFault::InexactNumber;
  } else if (number.size() == 18 && number.back() == 'x' && hasCardForm(number)) {
    read.number.back() = 'X';
    read.cleaning |= kCleanedLowerX;
  }
  return read;
}

// A byte that starts a character the cleaning keeps as it is, and that is neither an ASCII
// digit nor X: Latin, CJK and the rest, but none of the blanks (C2 A0, E3 80 80) nor the
// full-width digits and X (EF ..).
bool startsOtherCharacter(unsigned char byte) {
  return (byte >= 0xC3 && byte <= 0xDF) || (byte >= 0xE4 && byte <= 0xEE) || byte >= 0xF0;
}

}  // namespace

CellNumber textNumber(std::string_view text) {
  return isAscii(text) ? asciiNumber(text) : textNumberByRule(text);
}

bool looksLikeCardNumber(const Cell& cell) {
  return cell.kind == CellKind::Text ? textLooksLikeCardNumber(cell.text)
                                     : looksLikeCardNumberByRule(cell);
}

bool textLooksLikeCardNumber(std::string_view text) {
  if (isAscii(text)) {
    const std::string_view number = trimmedAscii(text);
    return !number.empty() && (hasCardForm(number) || looksLikeScientific(number));
  }
  // Such a byte stays in the number, which then has neither the form nor the look of a
  // spreadsheet's number.
  if (std::any_of(text.begin(), text.end(),
                  [](char c) { return startsOtherCharacter(static_cast<unsigned char>(c)); })) {
    return false;
  }
  const CellNumber read = textNumberByRule(text);
  if (read.fault == NumberFault::InexactNumber) return true;
  return read.fault == NumberFault::None && hasCardForm(read.number);
}

bool looksLikeCardNumberByRule(const Cell& cell) {
  const CellNumber read = cellNumber(cell);
  if (read.fault == NumberFault::InexactNumber) return true;
  return read.fault == NumberFault::None && hasCardForm(read.number);
}

CellNumber textNumberByRule(std::string_view text) {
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

CellNumber fieldNumber(std::string_view text) {
  return text.empty() ? cellNumber(Cell()) : textNumber(text);
}

std::string listNumber(const CellNumber& number) { return listNumber(CellNumber(number)); }

std::string listNumber(CellNumber&& number) {
  std::string sent = std::move(number.number);
  if (sent.size() > kMaxNumberBytes + 1) sent.resize(kMaxNumberBytes + 1);
  return sent;
}

std::string journalNumber(const std::string& number, NumberFault cellFault) {
  return cellFault == NumberFault::NoNumber ? std::string() : number;
}

}  // namespace idq
