#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/query/MessageCatalogue.h"
#include "tests/kit/BothLanguages.h"

namespace idq {
namespace {

// Every message has its Chinese words.
TEST(MessageCatalogueTest, EveryMessageHasBothLanguages) {
  const MessageCatalogue english(MessageLanguage::English);
  const MessageCatalogue chinese(MessageLanguage::Chinese);
  for (int at = 0; at < static_cast<int>(MessageId::Count); ++at) {
    SCOPED_TRACE(at);
    const auto id = static_cast<MessageId>(at);
    kit::expectBothLanguages(english.words(id), chinese.words(id));
  }
  EXPECT_TRUE(english.words(MessageId::Count).empty());
}

TEST(MessageCatalogueTest, MarksAreFilledInOnePass) {
  const struct {
    const char* name;
    const char* text;
    std::vector<std::string> values;
    const char* expected;
  } rows[] = {
      {"empty text", "", {"a"}, ""},
      {"no mark", "no mark", {"a"}, "no mark"},
      {"whole text", "%1", {"a"}, "a"},
      {"start, middle and end", "%1 in %2 at %3", {"a", "b", "c"}, "a in b at c"},
      {"out of order", "%2%1", {"a", "b"}, "ba"},
      {"repeated", "%1=%1", {"a"}, "a=a"},
      {"a value holding marks", "%1 and %2", {"/tmp/a%2b%1c", "x%1"}, "/tmp/a%2b%1c and x%1"},
      {"a mark without its value", "%1 and %2", {"a"}, "a and "},
      {"the ninth mark", "%9", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "9"},
      {"a percent sign that is no mark", "100% %0 %a %", {}, "100% %0 %a %"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string_view> views(row.values.begin(), row.values.end());
    std::string filled;
    switch (views.size()) {
      case 0:
        filled = fillMarks(row.text, {});
        break;
      case 1:
        filled = fillMarks(row.text, {views[0]});
        break;
      case 2:
        filled = fillMarks(row.text, {views[0], views[1]});
        break;
      case 3:
        filled = fillMarks(row.text, {views[0], views[1], views[2]});
        break;
      default:
        filled = fillMarks(row.text, {views[0], views[1], views[2], views[3], views[4], views[5],
                                      views[6], views[7], views[8]});
        break;
    }
    EXPECT_EQ(filled, row.expected);
  }
}

// The text layer's fatal messages are said in the catalogue's language; others as they are.
TEST(MessageCatalogueTest, FatalErrorsInTheLanguage) {
  const MessageCatalogue chinese(MessageLanguage::Chinese);
  EXPECT_EQ(chinese.fatalError("out of memory"), "严重错误：内存不足");
  EXPECT_EQ(chinese.fatalError("something %1 else"), "严重错误：something %1 else");
  EXPECT_EQ(MessageCatalogue(MessageLanguage::English).fatalError("out of memory"),
            "fatal error: out of memory");
}

}  // namespace
}  // namespace idq
