/*
 * Pins down how a card number is read in, tested for its form and taken apart. Table rows go
 * through numberFault under both form rules and through checkNumber against a fixed date, while
 * readInputLines is fed memory streams instead of files. Reading and judging meet in one place:
 * the reader cuts an overlong line but leaves it long enough for numberFault to refuse. The tests
 * share no state, so each can run alone.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/lookup/LookupInput.h"
#include "app/query/CardNumber.h"

namespace idq {
namespace {

// Where several faults apply, the rows fix which one is reported. 63 digits and a cut character
// make 65 bytes that are also bad UTF-8, and TooLong wins; a NUL, bad UTF-8 or a character outside
// GBK is reported ahead of NotCardForm.
TEST(NumberFormTest, NumberFaultInItsOrder) {
  const struct {
    const char* name;
    // A std::string because the NUL row needs its explicit length of 18; a plain C string would
    // end at the NUL. Literals are split after an escape where the digits that follow would
    // otherwise be read as part of it.
    std::string number;
    NumberFault cardForm;
    // FormRule::Any lifts only the card form: each row with NotCardForm beside it has None here,
    // even the empty number, and the other faults stay the same.
    NumberFault any;
  } rows[] = {
      {"empty", "", NumberFault::NotCardForm, NumberFault::None},
      {"18 digits", "110101199003071233", NumberFault::None, NumberFault::None},
      {"X", "11010519491231002X", NumberFault::None, NumberFault::None},
      {"x", "11010519491231002x", NumberFault::None, NumberFault::None},
      {"wrong check digit still has the form", "110101199003071234", NumberFault::None,
       NumberFault::None},
      {"15 digits", "110101900307123", NumberFault::None, NumberFault::None},
      {"X in a 15-digit number", "11010190030712X", NumberFault::NotCardForm, NumberFault::None},
      {"16 digits", "1101011990030712", NumberFault::NotCardForm, NumberFault::None},
      {"20 digits", "11010119900307123312", NumberFault::NotCardForm, NumberFault::None},
      {"a letter inside", "1101011990030a1233", NumberFault::NotCardForm, NumberFault::None},
      {"blank inside", "110101 199003071233", NumberFault::NotCardForm, NumberFault::None},
      {"chinese", "北京", NumberFault::NotCardForm, NumberFault::None},
      {"NUL",
       std::string("1101011990\0"
                   "03071233",
                   18),
       NumberFault::NulByte, NumberFault::NulByte},
      {"not UTF-8", "11010119900307123\xFF", NumberFault::NotUtf8, NumberFault::NotUtf8},
      {"cut UTF-8", "\xE5\x8C", NumberFault::NotUtf8, NumberFault::NotUtf8},
      {"overlong", "\xC0\xB1", NumberFault::NotUtf8, NumberFault::NotUtf8},
      {"surrogate", "\xED\xA0\x80", NumberFault::NotUtf8, NumberFault::NotUtf8},
      // Sent under --any, each would reach the service as "?": a paid query for another number.
      {"byte order mark",
       "\xEF\xBB\xBF"
       "110101199003071233",
       NumberFault::NotGbk, NumberFault::NotGbk},
      {"emoji", "11010119900307123\xF0\x9F\x98\x80", NumberFault::NotGbk, NumberFault::NotGbk},
      {"no-break space inside",
       "110101\xC2\xA0"
       "199003071233",
       NumberFault::NotGbk, NumberFault::NotGbk},
      {"Chinese GBK holds", "\xE5\x8C\x97\xE4\xBA\xAC", NumberFault::NotCardForm,
       NumberFault::None},
      {"a question mark of its own", "1101?", NumberFault::NotCardForm, NumberFault::None},
      {"64 bytes", std::string(64, '1'), NumberFault::NotCardForm, NumberFault::None},
      {"65 bytes", std::string(65, '1'), NumberFault::TooLong, NumberFault::TooLong},
      {"65 bytes cut inside a character", std::string(63, '1') + "\xE5\x8C", NumberFault::TooLong,
       NumberFault::TooLong},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(numberFault(row.number, FormRule::CardForm), row.cardForm);
    EXPECT_EQ(numberFault(row.number, FormRule::Any), row.any);
  }
}

TEST(NumberFormTest, CheckNumberSaysWhatTheNumberHolds) {
  // Today as year, month and day digits, fixed so that the rows on either side of it stay true: a
  // birthday on 2026-12-30 is accepted, one on 2026-12-31 is not.
  constexpr int kToday = 20261230;
  const struct {
    const char* name;
    const char* number;
    bool valid;
    // 0 marks a row whose check character is not compared.
    char checkCharacter;
    const char* birthday;
    // Follows the 17th digit, odd for male and even for female, and is expected even where the
    // date is impossible: 110101190002291231 has a 3 there and gives Male with no birthday.
    Sex sex;
    // Filled only for a 15-digit number. 110101900307124 gets 19 after its first six digits,
    // making 11010119900307124; the weighted sum of those is 176, remainder 0 modulo 11, which
    // stands for check character 1.
    const char* eighteen;
  } rows[] = {
      {"right", "110101199003071233", true, '3', "1990-03-07", Sex::Male, ""},
      {"wrong check character", "110101199003071234", false, '3', "1990-03-07", Sex::Male, ""},
      {"X and female", "11010519491231002X", true, 'X', "1949-12-31", Sex::Female, ""},
      {"29 February of a leap year", "11010120000229123X", true, 'X', "2000-02-29", Sex::Male, ""},
      {"29 February of 1900", "110101190002291231", false, 0, "", Sex::Male, ""},
      {"month 13", "110101199013071233", false, 0, "", Sex::Male, ""},
      {"day 0", "110101199003001233", false, 0, "", Sex::Male, ""},
      {"born today", "110101202612301238", true, '8', "2026-12-30", Sex::Male, ""},
      {"tomorrow", "110101202612311233", false, 0, "", Sex::Male, ""},
      {"fifteen digits", "110101900307124", true, '1', "1990-03-07", Sex::Female,
       "110101199003071241"},
      {"not a number", "abc", false, 0, "", Sex::Unknown, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const NumberCheck check = checkNumber(row.number, kToday);
    EXPECT_EQ(check.birthday, row.birthday);
    EXPECT_EQ(check.sex, row.sex);
    EXPECT_EQ(check.eighteenDigits, row.eighteen);
    if (row.checkCharacter != 0) {
      EXPECT_EQ(check.checkCharacter, row.checkCharacter);
    }
    // A wrong check character alone makes a number invalid but leaves its birthday and sex
    // readable, as the second row shows.
    EXPECT_EQ(check.valid, row.valid);
  }
}

TEST(LookupInputTest, ReadsOneNumberPerLineWithItsLine) {
  // Far longer than any number, with blanks at its end, so the reader has to drop most of the line
  // and still find the next one.
  const std::string longLine = std::string(100000, '7') + "  ";
  const std::string bytes = std::string(" 110101199003071233 \r\n\n\t\n") + "a b\n" +
                            std::string("x\0y", 3) + "\n" + longLine + "\n" + "last";
  // The stream reads straight from the string's memory, so the string must outlive it; mode "r"
  // never writes there, which makes the const_cast harmless. Passing the size carries the NUL
  // through.
  std::FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  ASSERT_NE(stream, nullptr);
  const std::vector<LookupInput> inputs = readInputLines(stream);
  std::fclose(stream);
  ASSERT_EQ(inputs.size(), 5u);
  EXPECT_EQ(inputs[0].number, "110101199003071233");
  EXPECT_EQ(inputs[0].line, 1);
  EXPECT_EQ(inputs[1].number, "a b") << "blanks inside stay";
  EXPECT_EQ(inputs[1].line, 4);
  EXPECT_EQ(inputs[2].number, std::string("x\0y", 3));
  // One byte past the limit is enough for numberFault to answer TooLong without holding the whole
  // line.
  EXPECT_EQ(inputs[3].number, std::string(kMaxNumberBytes + 1, '7')) << "kept only to be refused";
  EXPECT_EQ(numberFault(inputs[3].number, FormRule::Any), NumberFault::TooLong);
  EXPECT_EQ(inputs[4].number, "last");
  EXPECT_EQ(inputs[4].line, 7);

  // A byte order mark before the first number belongs to no number; bytes that only begin like
  // one stay the number's.
  const struct {
    const char* name;
    std::string bytes;
    std::string first;
  } marks[] = {
      {"byte order mark",
       "\xEF\xBB\xBF"
       "110101199003071233\n",
       "110101199003071233"},
      {"two bytes of one",
       "\xEF\xBB"
       "1\n",
       "\xEF\xBB"
       "1"},
      {"its first byte, then a line end", "\xEF\n2\n", "\xEF"},
      {"nothing else", "\xEF\xBB\xBF", ""},
  };
  for (const auto& row : marks) {
    SCOPED_TRACE(row.name);
    std::FILE* marked = fmemopen(const_cast<char*>(row.bytes.data()), row.bytes.size(), "r");
    ASSERT_NE(marked, nullptr);
    const std::vector<LookupInput> read = readInputLines(marked);
    std::fclose(marked);
    // A stream with only the mark may give no input or an empty one; both pass, and front() is
    // never called on an empty vector.
    EXPECT_EQ(read.empty() ? std::string() : read.front().number, row.first);
  }

  // Trailing blanks past the kept bytes do not make a number too long.
  const std::string padded = std::string(64, '8') + std::string(1000, ' ') + "\n";
  stream = fmemopen(const_cast<char*>(padded.data()), padded.size(), "r");
  ASSERT_NE(stream, nullptr);
  const std::vector<LookupInput> paddedInputs = readInputLines(stream);
  std::fclose(stream);
  ASSERT_EQ(paddedInputs.size(), 1u);
  EXPECT_EQ(paddedInputs[0].number, std::string(64, '8'));

  // Unlike a line from a stream, it keeps its outer blanks. Its position goes in argument, and
  // line stays 0, which no line read has, as they count from 1.
  const LookupInput argument = argumentInput(" 1 ", 3);
  EXPECT_EQ(argument.number, " 1 ") << "an argument is taken as given";
  EXPECT_EQ(argument.argument, 3);
  EXPECT_EQ(argument.line, 0);
}

}  // namespace
}  // namespace idq
