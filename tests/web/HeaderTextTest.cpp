#include <gtest/gtest.h>

#include "text/TextOps.h"
#include "web/HeaderText.h"

namespace idq {
namespace {

TEST(TextBetweenTest, EdgeCases) {
  const struct {
    const char* name;
    Text text;
    Text leftMarker;
    Text rightMarker;
    Text expected;
  } rows[] = {
      {"empty text", "", "a", "b", ""},
      {"left marker missing", "xyz", "a", "z", ""},
      {"right marker missing", "a=1", "a", ";", ""},
      {"between first left and next right", "[x] [y]", "[", "]", "x"},
      {"left marker twice uses the first", "k=1 k=2;", "k=", ";", "1 k=2"},
      {"right marker only before the left", "b;a=1", "a=", ";", ""},
      {"nothing between", "ab", "a", "b", ""},
      {"left marker at the very end", "xa", "a", "", ""},
      {"empty left marker starts at the beginning", "abc;", "", ";", "abc"},
      // "#引号" stands for a double quote in both markers.
      {"quote word", "say \"hi\" now", "\x23\xD2\xFD\xBA\xC5", "\x23\xD2\xFD\xBA\xC5", "hi"},
      {"quote word inside a marker", "v=\"7\"", "=\x23\xD2\xFD\xBA\xC5", "\x23\xD2\xFD\xBA\xC5",
       "7"},
      {"marker never starts at a second byte",
       "\xB0\x5B"
       "a]",
       "[", "]", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TextBetween(row.text, row.leftMarker, row.rightMarker), row.expected);
  }
}

TEST(ValueAfterColonTest, EdgeCases) {
  const struct {
    const char* name;
    Text text;
    Text expected;
  } rows[] = {
      {"empty", "", ""},
      {"no colon", "Host", ""},
      {"first colon counts", "Host: a:b", "a:b"},
      {"spaces and full-width spaces trimmed", "X:  \xA1\xA1v\xA1\xA1 ", "v"},
      {"line breaks stay", "X: a\r\nY: b", "a\r\nY: b"},
      {"nothing after the colon", "User-Agent:", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ValueAfterColon(row.text), row.expected);
  }
}

TEST(GatherAnswerCookiesTest, EdgeCases) {
  const struct {
    const char* name;
    Text headers;
    Text expected;
  } rows[] = {
      {"empty headers", "", ""},
      {"no cookie lines", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", ""},
      {"with and without attributes",
       "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n\r\n", "a=1; b=2"},
      {"attributes cut", "Set-Cookie: theme=dark; path=/; HttpOnly", "theme=dark"},
      {"repeated names kept in order", "Set-Cookie: x=1\r\nSet-Cookie: x=2", "x=1; x=2"},
      {"name without colon and with semicolon alone", "Set-Cookie a=1;", ""},
      {"name without colon before a cookie line", "Set-Cookie a=1;\r\nSet-Cookie: a=1", "; a=1"},
      {"mentioned in another value without semicolon", "X-Note: see Set-Cookie: z ",
       "X-Note: see  z"},
      {"only the exact name counts", "set-cookie: s=1", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(GatherAnswerCookies(row.headers), row.expected);
  }
}

TEST(MergeCookiesTest, EdgeCases) {
  const struct {
    const char* name;
    Text sent;
    Text answer;
    Text expected;
  } rows[] = {
      {"both empty", "", "", ""},
      {"answer sets nothing", "a=1; b=2", "", "a=1; b=2"},
      {"answer first, then unset sent names", "a=1; b=2", "b=3", "b=3; a=1"},
      {"deleted cookie goes with its sent value", "a=1; b=2", "a=deleted", "b=2"},
      {"spaces removed inside values", "n=a b", "", "n=ab"},
      {"full-width spaces removed",
       "n=a\xA1\xA1"
       "b",
       "", "n=ab"},
      {"only the first of repeated sent names", "a=1;a=2", "", "a=1"},
      {"exact repeats dropped", "", "x=1; x=1", "x=1"},
      {"same name, other values kept", "", "x=1; x=2", "x=1; x=2"},
      {"empty middle item kept", "a=1;;b=2", "", "a=1; ; b=2"},
      {"trailing separator gives no item", "a=1;", "", "a=1"},
      {"names compare exactly", "A=1", "a=2", "a=2; A=1"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    Text sent = row.sent;
    Text answer = row.answer;
    const Text merged = MergeCookies(sent, answer);
    EXPECT_EQ(merged, row.expected);
    EXPECT_EQ(sent, row.expected);
    EXPECT_EQ(answer, removeSpaces(row.answer));
  }
}

TextArray itemsOf(std::initializer_list<const char*> items) {
  TextArray array;
  for (const char* item : items) array.append(item);
  return array;
}

TEST(CookieListTest, NamesAndItems) {
  const struct {
    Text item;
    Text name;
  } names[] = {{"", ""},         {"a=1", "a"}, {" a =1", "a"},
               {"flag", "flag"}, {"=v", ""},   {"a=b=c", "a"}};
  for (const auto& row : names) {
    SCOPED_TRACE(row.item.c_str());
    EXPECT_EQ(CookieName(row.item), row.name);
  }

  EXPECT_FALSE(HasCookieNamed(TextArray(), "a"));
  EXPECT_TRUE(HasCookieNamed(itemsOf({"x=1", " a=2"}), "a"));
  EXPECT_FALSE(HasCookieNamed(itemsOf({"A=1"}), "a"));

  EXPECT_EQ(IndexOfText(TextArray(), "a"), -1);
  EXPECT_EQ(IndexOfText(itemsOf({"a", "b", "b"}), "b"), 2);
  EXPECT_EQ(IndexOfText(itemsOf({"a"}), "A"), -1);

  EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
  EXPECT_EQ(RemoveDuplicateItems("a; b; a; c; b", "; "), "a; b; c");
  EXPECT_EQ(RemoveDuplicateItems("a,,b,", ","), "a,,b");
}

}  // namespace
}  // namespace idq
