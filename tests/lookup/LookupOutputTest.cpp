/*
 * Pins down the text helpers behind a lookup's printed results, with literal inputs and exact
 * expected bytes, so no service or child process is involved. Most tests walk a table of named
 * rows, and SCOPED_TRACE puts the row's name into a failure. Label and answer values go in as GBK
 * bytes while blocks and JSON come out as UTF-8, so a change of encoding on either side shows up
 * here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/lookup/LookupOutput.h"
#include "app/query/CardNumber.h"
#include "tests/kit/ShownTexts.h"

namespace idq {
namespace {

// Only an 18-character number can pass, so false for fifteen digits means there is no check
// character, not that the number is bad.
TEST(CheckCharacterTest, EndsInCheckCharacter) {
  const struct {
    const char* name;
    const char* number;
    bool valid;
  } rows[] = {
      {"empty", "", false},
      {"right digit", "110101199003071233", true},
      {"wrong digit", "110101199003071234", false},
      {"X", "11010519491231002X", true},
      {"lower-case x", "11010519491231002x", true},
      {"digit where X belongs", "110105194912310020", false},
      {"X where a digit belongs", "11010119900307123X", false},
      {"fifteen digits", "110101900307123", false},
      {"nineteen characters", "1101011990030712330", false},
      {"a letter among the first seventeen", "1101011990030a1233", false},
      {"full-width digits", "\xEF\xBC\x91\xEF\xBC\x91", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(endsInCheckCharacter(row.number), row.valid);
  }
  // Every remainder has its character.
  EXPECT_EQ(checkCharacter("11010519491231002"), 'X');
  // The weighted digit sum here is 227, and 227 mod 11 is 7, which maps to '5'; the number above
  // gives 167, remainder 2, hence X.
  EXPECT_EQ(checkCharacter("44030419881212002"), '5');
  // Sixteen digits are too few: the result is the character of value 0, not the digit '0'.
  EXPECT_EQ(checkCharacter("1101051949123100"), 0);
}

// Leading empty lines go, CR LF becomes LF, and a tab stays. ESC, DEL and a CR without its LF each
// become one "?".
TEST(LookupOutputTest, ResultBlockIsTheLabelTextForATerminal) {
  const struct {
    const char* name;
    Text label;
    std::string block;
  } rows[] = {
      {"empty", "", "\n"},
      {"heading", Text(kit::kHeadingGbk), kit::kHeadingLineUtf8},
      {"lines", Text("\r\n\r\n" + kit::kLabelsGbk.age + "18\r\nb\r\n"),
       kit::kLabelsUtf8.age + "18\nb\n"},
      {"an empty line inside stays", "\r\n\r\na\r\n\r\nb\r\n", "a\n\nb\n"},
      {"controls from the answer", "\r\n\r\na\x1B[2Jb\rc\td\x7F\r\n", "a?[2Jb?c\td?\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(resultBlock(row.label), row.block);
  }
}

TEST(LookupOutputTest, VisibleTextEscapesWhatWouldDriveATerminal) {
  const struct {
    const char* name;
    // A std::string with an explicit length, since a C string would end at the NUL row's second
    // byte.
    std::string bytes;
    const char* shown;
  } rows[] = {
      {"empty", "", ""},
      {"plain", "--xml", "--xml"},
      {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"ESC, OSC and BEL", "\x1B]0;title\x07\x1B[2J", "\\x1b]0;title\\x07\\x1b[2J"},
      {"NUL and DEL", std::string("a\0b\x7F", 4), "a\\x00b\\x7f"},
      {"C1 control (CSI)",
       "a\xC2\x9B"
       "2J",
       "a\\xc2\\x9b2J"},
      {"chinese stays", "北京市", "北京市"},
      {"U+00A0 stays", "\xC2\xA0", "\xC2\xA0"},
      {"not UTF-8", "a\xFF\xE5\x8C", "a\\xff\\xe5\\x8c"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(visibleText(row.bytes), row.shown);
  }
  // A GBK value: its line breaks made visible, its characters kept.
  EXPECT_EQ(visibleValue(Text("\xC4\xD0\r\n1")), Text("\xC4\xD0\\r\\n1"));
  // C4 D0 is one GBK character but malformed UTF-8, so visibleText's rule would have escaped both
  // bytes.
  EXPECT_EQ(visibleValue(Text("\xC4\xD0")), Text("\xC4\xD0"));
}

TEST(LookupOutputTest, ResultJsonNamesTheFieldsReadOrSaysNotShown) {
  EXPECT_EQ(resultJson({"101010"}, {}), "{\"number\":\"101010\",\"shown\":false}\n");
  EXPECT_EQ(resultJson({"101010", 74, true}, {}, "HTTP status 500"),
            "{\"number\":\"101010\",\"line\":74,\"repeat\":true,\"shown\":false,"
            "\"failed\":\"HTTP status 500\"}\n");
  EXPECT_EQ(refusedJson({"abc", 2}, "not-card-form", "not the form of a card number"),
            "{\"number\":\"abc\",\"line\":2,\"shown\":false,\"refused\":\"not-card-form\","
            "\"message\":\"not the form of a card number\"}\n");
  EXPECT_EQ(refusedJson({"11010119900307123X", 0, true, 12, "same number as row 3"},
                        "check-character", "检验码"),
            "{\"number\":\"11010119900307123X\",\"row\":12,\"repeat\":true,\"note\":\"same "
            "number as row 3\",\"shown\":false,\"refused\":\"check-character\",\"message\":"
            "\"检验码\"}\n");
  const std::vector<FieldRead> reads = {
      {"result.cardNo", "110101199003071233"}, {"result.sex", "\xC4\xD0"}, {"result.area", ""}};
  // Names lose their "result." prefix, and an empty value is still written.
  EXPECT_EQ(resultJson({"110101199003071233"}, reads),
            "{\"number\":\"110101199003071233\",\"shown\":true,\"cardNo\":\"110101199003071233\","
            "\"sex\":\"男\",\"area\":\"\"}\n");
}

}  // namespace
}  // namespace idq
