/*
 * Checks the functions that cut values and cookies out of header text and merge cookie lists.
 * Tables of named edge cases fix the expected results; after them, a seeded generator feeds random
 * lists and headers both to the real functions and to plain, item-by-item versions, which must
 * agree. MergeCookies changes both of its arguments, so the tests work on copies and compare the
 * arguments as well as the result.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "text/TextOps.h"
#include "web/HeaderText.h"

namespace idq {
namespace {

// The right marker is searched for only after the first left one, and if either is missing the
// result is empty. In the last row the byte 0x5B, '[', is the second half of a double-byte
// character; taking it for the left marker would give "a" instead of nothing.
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
  // The trace puts the row's name into a failure message, and the non-fatal check lets the
  // remaining rows run.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(TextBetween(row.text, row.leftMarker, row.rightMarker), row.expected);
  }
}

// The value runs from the first colon to the end of the text, not to the end of the line, so a
// caller that wants one header has to pass one line.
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

// A line takes part if it contains "Set-Cookie" in exactly this case, wherever it stands, which is
// why the X-Note row yields an item. Without a semicolon only the marker is removed and the rest
// of the line stays.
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

// The answer's items come first, then the sent ones whose names it does not set: "a=1; b=2" with
// "b=3" gives "b=3; a=1". The merged list is also written back to the sent cookies, while the
// answer cookies only lose their spaces.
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
  // The name ends at the first '=' and is trimmed; an item without '=' is all name, and "=v" has
  // an empty one.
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
  // Positions count from 1 and the first match wins, so the repeated "b" is found at 2; -1 means
  // absent.
  EXPECT_EQ(IndexOfText(itemsOf({"a", "b", "b"}), "b"), 2);
  EXPECT_EQ(IndexOfText(itemsOf({"a"}), "A"), -1);

  EXPECT_EQ(RemoveDuplicateItems("", "; "), "");
  EXPECT_EQ(RemoveDuplicateItems("a; b; a; c; b", "; "), "a; b; c");
  // The empty item in the middle counts as an item, but nothing follows the last separator, so the
  // trailing comma goes.
  EXPECT_EQ(RemoveDuplicateItems("a,,b,", ","), "a,,b");
}

// The list operations written plainly, one item at a time against the list so far, to check
// the faster forms against.
namespace plain {

Text gatherAnswerCookies(const Text& answerHeaders) {
  Text result;
  for (const Text& line : split(answerHeaders, "\r\n")) {
    if (find(line, "Set-Cookie", CaseMode::Exact) == -1) continue;
    // "Set-Cookie a=1;" has a semicolon but no colon after the name, so TextBetween finds no left
    // marker and an empty item is added. Followed by "Set-Cookie: a=1", this gives "; a=1".
    const Text item = find(line, ";", CaseMode::Exact) != -1
                          ? TextBetween(line, "Set-Cookie:", ";")
                          : replace(line, "Set-Cookie:", CaseMode::IgnoreCase);
    result = concat(result, trim(item), "; ");
  }
  // Cuts the last "; ". With nothing gathered the count is -2, which must give empty text to match
  // the row without cookie lines.
  return left(result, length(result) - 2);
}

Text removeDuplicateItems(const Text& list, const Text& separator) {
  TextArray seen;
  Text result;
  for (const Text& item : split(list, separator)) {
    if (IndexOfText(seen, item) != -1) continue;
    seen.append(item);
    result = concat(result, item, separator);
  }
  return left(result, length(result) - length(separator));
}

Text mergeCookies(Text& sentCookies, Text& answerCookies) {
  // Spaces go before the split; otherwise "a=1; b=2" would give the item " b=2", which differs
  // from "b=2" when repeats are compared.
  sentCookies = removeSpaces(sentCookies);
  answerCookies = removeSpaces(answerCookies);
  const TextArray sent = split(sentCookies, ";");
  TextArray merged = split(answerCookies, ";");
  for (const Text& item : sent) {
    // The check runs against the growing list, so of "a=1;a=2" the second item finds its name
    // taken and is left out.
    if (!HasCookieNamed(merged, CookieName(item))) merged.append(item);
  }
  sentCookies = Text();
  for (const Text& item : merged) {
    // Deletions are dropped only after the merge, because "a=deleted" must first keep the sent
    // "a=1" out; removed earlier, it would let the old value back in.
    if (!equals(right(item, 8), "=deleted")) sentCookies = concat(sentCookies, item, "; ");
  }
  sentCookies = left(sentCookies, length(sentCookies) - 2);
  // Whole items are compared here, not names: "x=1; x=1" becomes "x=1", while "x=1; x=2" stays as
  // it is.
  sentCookies = removeDuplicateItems(sentCookies, "; ");
  return sentCookies;
}

}  // namespace plain

// Cookie lists from a few names and values, with repeats, deletions, empty items, spaces,
// full-width spaces and a double-byte character whose second byte is ';'.
class RandomLists {
 public:
  Text list() {
    static const char* const kNames[] = {"a", "b", "ab", "A", "", " a", "\xA1\xA1x", "\xB0;"};
    static const char* const kValues[] = {"1", "2", "deleted", "x y", "\xB0;", "=deleted", ""};
    static const char* const kSeparators[] = {";", "; ", ";;", " ; ", "\xA1\xA1;"};
    std::string out;
    const std::size_t count = below(10);
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += kSeparators[below(std::size(kSeparators))];
      out += kNames[below(std::size(kNames))];
      // One item in five gets no '=', so it is a bare name or, with the empty name, an empty item.
      if (below(5) != 0) {
        out += '=';
        out += kValues[below(std::size(kValues))];
      }
    }
    if (below(4) == 0) out += ';';
    return Text(std::move(out));
  }

  Text headers() {
    static const char* const kLines[] = {"Set-Cookie: a=1; path=/",
                                         "Set-Cookie: b=2",
                                         "Set-Cookie a=1;",
                                         "X-Note: see Set-Cookie: z",
                                         "set-cookie: s=1",
                                         "Content-Length: 0",
                                         ""};
    std::string out = "HTTP/1.1 200 OK";
    const std::size_t count = below(8);
    for (std::size_t i = 0; i < count; ++i) {
      out += "\r\n";
      out += kLines[below(std::size(kLines))];
    }
    return Text(std::move(out));
  }

 private:
  // Gives 0 to n - 1, so n must be at least 1: for 0 the upper bound would wrap round to the
  // largest size_t.
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
  }

  // The fixed seed repeats the same sequence on every run, so a round that fails can be
  // reproduced.
  std::mt19937 engine_{20240611};
};

TEST(CookieListTest, AgreesWithThePlainFormsOnRandomLists) {
  RandomLists random;
  for (int round = 0; round < 2000; ++round) {
    const Text sentList = random.list();
    const Text answerList = random.list();
    SCOPED_TRACE("sent \"" + sentList.bytes() + "\" answer \"" + answerList.bytes() + "\"");
    // Each form gets its own copies, since both write to their arguments; the untouched lists are
    // still needed for the trace and for the duplicate check below.
    Text sent = sentList;
    Text answer = answerList;
    Text plainSent = sentList;
    Text plainAnswer = answerList;
    ASSERT_EQ(MergeCookies(sent, answer), plain::mergeCookies(plainSent, plainAnswer));
    ASSERT_EQ(sent, plainSent);
    ASSERT_EQ(answer, plainAnswer);
    // The empty separator is checked for agreement only; the tables above give no expected result
    // for it.
    for (const Text& separator : {Text("; "), Text(";"), Text("")}) {
      ASSERT_EQ(RemoveDuplicateItems(sentList, separator),
                plain::removeDuplicateItems(sentList, separator));
    }
    const Text headers = random.headers();
    ASSERT_EQ(GatherAnswerCookies(headers), plain::gatherAnswerCookies(headers));
  }
}

}  // namespace
}  // namespace idq
