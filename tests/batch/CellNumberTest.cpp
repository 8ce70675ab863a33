/*
 * Reads cell texts as card numbers and checks the quick way against the full rule. The first test
 * shows only that the two agree, on the number, its cleaning, its fault and the card-number look.
 * A mistake they share would pass there, so the second test compares the quick way with
 * written-out results.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/batch/CellNumber.h"

namespace idq {
namespace {

// Sets the kind to match the text, as the card-number check takes a whole cell. A text of blanks
// is still Text; only one without a byte is Empty.
Cell textCell(const std::string& text) {
  Cell cell;
  cell.kind = text.empty() ? CellKind::Empty : CellKind::Text;
  cell.text = text;
  return cell;
}

// The shortcuts for ASCII text and for text with other characters give what the whole rule
// gives, cell by cell: the number, its cleaning and its fault, and whether it looks like a card
// number.
TEST(CellNumberTest, ShortcutsAgreeWithTheRule) {
  // Literals are split after some escapes because \x takes in every hex digit that follows: "\x80"
  // and "1101" written together would be one escape. Some entries, such as the lone "\xEF\xBC",
  // are not whole UTF-8 characters, and both ways must still agree on them.
  const std::string cells[] = {
      "",
      " ",
      "\t \t",
      "110101195001011001",
      "11010119500101101X",
      "11010119500101101x",
      " 11010119500101101x\t",
      "110101500101100",
      " 110101500101100 ",
      "1101011950010110011",
      "11010119500101100",
      "1.10101199003071E+17",
      "1.1E17",
      "E17",
      "1E",
      "1.2.3E4",
      "abc",
      "110101 195001011001",
      "\xE3\x80\x80"
      "110101195001011001"
      "\xE3\x80\x80",
      "\xC2\xA0"
      "110101500101100",
      "\xEF\xBC\x91\xEF\xBC\x91"
      "0101195001011001",
      "1101011950010110\xEF\xBC\x90\xEF\xBC\xB8",
      "1101011950010110\xEF\xBC\x90\xEF\xBD\x98",
      "\xE8\xB5\xB5\xE4\xBC\x9F\xE4\xBC\x9F",
      "110101195001011001\xE8\xB5\xB5",
      "\xC3\xA9"
      "110101195001011001",
      "\xF0\x9F\x98\x80",
      "\xB5\xD4\xCE\xB0",
      "110101195001011\xA1\xA1",
      "\xEF\xBC",
      "\xE3\x80",
      "1.1E+17\xE3\x80\x80",
      std::string("1101011950010110\0"
                  "1",
                  18)
          .c_str(),
  };
  for (const std::string& text : cells) {
    SCOPED_TRACE(text);
    const CellNumber fast = textNumber(text);
    const CellNumber rule = textNumberByRule(text);
    EXPECT_EQ(fast.number, rule.number);
    EXPECT_EQ(fast.cleaning, rule.cleaning);
    EXPECT_EQ(fast.fault, rule.fault);
    EXPECT_EQ(looksLikeCardNumber(textCell(text)), looksLikeCardNumberByRule(textCell(text)));
  }
}

// What the rule itself gives for the cells a list most often holds.
TEST(CellNumberTest, CleansTheCommonCells) {
  struct Row {
    const char* name;
    std::string text;
    std::string number;
    // Flags joined with |: the text with a leading blank and a final x sets both kCleanedBlanks
    // and kCleanedLowerX. The whole value is compared, so a flag too many fails as well.
    std::uint8_t cleaning;
    NumberFault fault;
    // Separate from the fault: 1.10101199003071E+17 is InexactNumber yet looks like a card number,
    // while the name has no fault and does not.
    bool looksLikeOne;
  };
  const Row rows[] = {
      {"empty", "", "", kCleanedNothing, NumberFault::NoNumber, false},
      {"blanks only", " \t", "", kCleanedBlanks, NumberFault::NoNumber, false},
      {"eighteen digits", "110101195001011001", "110101195001011001", kCleanedNothing,
       NumberFault::None, true},
      {"lower-case x", " 11010119500101101x", "11010119500101101X", kCleanedBlanks | kCleanedLowerX,
       NumberFault::None, true},
      {"full-width digits and blank",
       "\xE3\x80\x80\xEF\xBC\x91"
       "10101500101100",
       "110101500101100", kCleanedBlanks | kCleanedFullWidth, NumberFault::None, true},
      {"spreadsheet's number", "1.10101199003071E+17", "1.10101199003071E+17", kCleanedNothing,
       NumberFault::InexactNumber, true},
      {"a name", "\xE8\xB5\xB5\xE4\xBC\x9F", "\xE8\xB5\xB5\xE4\xBC\x9F", kCleanedNothing,
       NumberFault::None, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const CellNumber read = textNumber(row.text);
    EXPECT_EQ(read.number, row.number);
    EXPECT_EQ(read.cleaning, row.cleaning);
    EXPECT_EQ(read.fault, row.fault);
    EXPECT_EQ(looksLikeCardNumber(textCell(row.text)), row.looksLikeOne);
  }
}

}  // namespace
}  // namespace idq
