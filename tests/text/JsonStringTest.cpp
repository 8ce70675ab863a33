#include <gtest/gtest.h>

#include <string>

#include "text/JsonString.h"

namespace idq {
namespace {

TEST(JsonStringTest, EscapesWhatWouldBreakTheLiteralOrDriveATerminal) {
  const struct {
    const char* name;
    std::string utf8;
    const char* literal;
  } rows[] = {
      {"empty", "", "\"\""},
      {"plain", "110101", "\"110101\""},
      {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
      {"line breaks and tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
      {"other controls", std::string("a\x01\x1F", 3), "\"a\\u0001\\u001f\""},
      {"DEL", "a\x7F", "\"a\\u007f\""},
      {"C1 CSI and OSC",
       "\xC2\x9B"
       "2J\xC2\x9D",
       "\"\\u009b2J\\u009d\""},
      {"first after C1", "\xC2\xA0", "\"\xC2\xA0\""},
      {"chinese", "北京市", "\"北京市\""},
      {"invalid UTF-8",
       "a\xFF"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(jsonString(row.utf8), row.literal);
  }
}

}  // namespace
}  // namespace idq
