#pragma once

#include <cstdint>
#include <string>

#include "app/query/CardNumber.h"
#include "app/table/Table.h"

namespace idq {

// What was done to a cell to read its number, each way keeping it the same number.
enum CellCleaning : std::uint8_t {
  kCleanedNothing = 0,
  // Blanks around it: spaces, tabs, U+3000 and U+00A0.
  kCleanedBlanks = 1,
  // Full-width digits or Ｘ.
  kCleanedFullWidth = 2,
  // A lower-case x as the check character.
  kCleanedLowerX = 4,
  // A number cell holding the number exactly, read as its digits.
  kCleanedNumberCell = 8,
};

// A cell's number as it is sent (UTF-8), how it was cleaned, and what keeps it from being a
// number at all: NoNumber for an empty cell, InexactNumber for a number the spreadsheet cannot
// hold exactly (an 18-digit number stored as a number, in any display). Anything else stays as
// given, for the card-number rule to judge.
struct CellNumber {
  std::string number;
  std::uint8_t cleaning = kCleanedNothing;
  NumberFault fault = NumberFault::None;
};

[[nodiscard]] CellNumber cellNumber(const Cell& cell);

// The same cleaning of a number given as text (UTF-8).
[[nodiscard]] CellNumber textNumber(std::string_view text);
// cellNumber of a text table's cell given as its text: an empty one is an Empty cell.
[[nodiscard]] CellNumber fieldNumber(std::string_view text);
// textNumber without its shortcut for ASCII text: the rule it always agrees with.
[[nodiscard]] CellNumber textNumberByRule(std::string_view text);

// Whether a cell looks like a card number: its number has the form of one, or it is a number
// the spreadsheet cut (InexactNumber).
[[nodiscard]] bool looksLikeCardNumber(const Cell& cell);
// The same for a Text cell holding `text` (an Empty cell for the empty text).
[[nodiscard]] bool textLooksLikeCardNumber(std::string_view text);
// The same from the cell's whole cellNumber, without looksLikeCardNumber's shortcuts.
[[nodiscard]] bool looksLikeCardNumberByRule(const Cell& cell);

// A cell's number as a list sends it: of one longer than kMaxNumberBytes only kMaxNumberBytes + 1
// bytes, enough to refuse it.
[[nodiscard]] std::string listNumber(const CellNumber& number);
// The same, taking the number's text rather than copying it.
[[nodiscard]] std::string listNumber(CellNumber&& number);

// A row's key in its table's journal: the number as the list sends it, empty for a row with no
// number; both front ends key the same table's journal alike.
[[nodiscard]] std::string journalNumber(const std::string& number, NumberFault cellFault);

}  // namespace idq
