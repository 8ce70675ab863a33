/*
 * Checks the window's text conversions by exact comparison: GBK bytes to Qt strings and back, what
 * stands in for anything unconvertible, and line breaks prepared for display.
 */
#include <gtest/gtest.h>

#include <QString>

#include "app/desktop/WindowText.h"

namespace idq {
namespace {

TEST(WindowTextTest, ConvertsBetweenGbkAndQtStrings) {
  struct Case {
    const char* name;
    const char* gbk;
    const char* utf8;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"ASCII", "110101199003071234", "110101199003071234"},
      {"Chinese", "\xB2\xE9\xD1\xAF", "查询"},
      {"line breaks kept", "\r\n\xB2\xE9\r\n", "\r\n查\r\n"},
      {"full-width digits", "\xA3\xB1\xA3\xB1", "１１"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row is checked in both directions, so its two spellings must convert into each other
    // without loss.
    EXPECT_EQ(toQString(Text(c.gbk)), QString::fromUtf8(c.utf8));
    EXPECT_EQ(fromQString(QString::fromUtf8(c.utf8)), Text(c.gbk));
  }
}

TEST(WindowTextTest, OutsideGbkBecomesReplacementOrQuestionMark) {
  // Only the leading "a" is pinned down here, not what the stray byte turns into.
  EXPECT_EQ(toQString(Text("a\xFF")).left(1), QString("a"));
  EXPECT_TRUE(toQString(Text("a\x81")).contains(QChar(0xFFFD)));
  // The emoji is two UTF-16 units in the QString, yet must give one question mark, not two.
  EXPECT_EQ(fromQString(QString::fromUtf8("a😀b")), Text("a?b"));
}

// The user-defined codes (AAA1-AFFE, F8A1-FEFE, A140-A7A0) are not characters for the text
// layer, so the window holds none: no private-use character stands for them either way.
TEST(WindowTextTest, UserDefinedGbkCodesAreNoCharacters) {
  struct Case {
    const char* name;
    const char* gbk;
    const char16_t* shown;
  };
  // The second literal is split because a hex escape would otherwise take the following b as
  // another digit.
  const Case cases[] = {
      {"first area", "\xAA\xA1", u"\uFFFD"},
      {"second area, between characters",
       "a\xF8\xA1"
       "b",
       u"a\uFFFDb"},
      {"third area", "\xA1\x40\xB2\xE9", u"\uFFFD查"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(toQString(Text(c.gbk)), QString::fromUtf16(c.shown));
  }
  EXPECT_EQ(fromQString(QString::fromUtf16(u"\uE000\uE4C6\uE5E0")), Text("???"));
}

TEST(WindowTextTest, DisplayLinesTurnCrLfIntoOneBreak) {
  EXPECT_EQ(displayLines(QString("\r\n\r\na\r\nb\nc")), QString("\n\na\nb\nc"));
}

}  // namespace
}  // namespace idq
