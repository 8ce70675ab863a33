/*
 * Checks the conversions between GBK bytes and Qt strings in both directions, then the line breaks
 * of text made for display.
 */
#include <gtest/gtest.h>

#include <QString>

#include "app/WindowText.h"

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
    EXPECT_EQ(toQString(Text(c.gbk)), QString::fromUtf8(c.utf8));
    EXPECT_EQ(fromQString(QString::fromUtf8(c.utf8)), Text(c.gbk));
  }
}

TEST(WindowTextTest, OutsideGbkBecomesReplacementOrQuestionMark) {
  // Only the first character is compared, so the test leaves open what 0xFF itself becomes.
  EXPECT_EQ(toQString(Text("a\xFF")).left(1), QString("a"));
  EXPECT_TRUE(toQString(Text("a\x81")).contains(QChar(0xFFFD)));
  // The emoji takes two UTF-16 units in a QString, yet must give one question mark, not two.
  EXPECT_EQ(fromQString(QString::fromUtf8("a😀b")), Text("a?b"));
}

TEST(WindowTextTest, DisplayLinesTurnCrLfIntoOneBreak) {
  EXPECT_EQ(displayLines(QString("\r\n\r\na\r\nb\nc")), QString("\n\na\nb\nc"));
}

}  // namespace
}  // namespace idq
