/*
 * Checks the conversions between UTF-8, GBK and UTF-16, mostly through tables of raw bytes with
 * the exact result. Particular weight lies on damaged input: a bad byte must turn into a
 * replacement without swallowing the character after it, which matters for quotes and backslashes.
 * The final test runs long texts through the same functions, so that results outgrow their first
 * buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "text/CodePage.h"
#include "text/DoubleByte.h"

namespace idq {
namespace {

// The view carries its length, so zero bytes inside the string are passed on as well.
Bytes units(std::string_view bytes) { return Bytes(bytes); }

TEST(CodePage, TextToUtf16) {
  struct Case {
    const char* name;
    std::string text;
    int codePage;
    // UTF-16 with the low byte first, closed by a zero unit. The explicit lengths in the table are
    // needed because a literal alone would end at its first zero byte.
    std::string expected;
  };
  // U+4E2D is stored as 2D 4E, and U+1F600 as the surrogates D83D DE00. A lone lead byte 81 before
  // a quote becomes U+FFFD and the quote survives, while A2 A0 has the form of a pair and is
  // replaced as one character. An unknown code page gives no bytes at all, unlike empty text,
  // which still gives the terminator.
  const Case cases[] = {
      {"empty gives the lone terminator", "", kUtf8CodePage, std::string("\0\0", 2)},
      {"ascii", "ab", kUtf8CodePage, std::string("a\0b\0\0\0", 6)},
      {"two characters", "\xE4\xB8\xAD\xE6\x96\x87", kUtf8CodePage,
       std::string("\x2D\x4E\x87\x65\0\0", 6)},
      {"beyond the first plane", "\xF0\x9F\x98\x80", kUtf8CodePage,
       std::string("\x3D\xD8\x00\xDE\0\0", 6)},
      {"invalid byte",
       "a\xFF"
       "b",
       kUtf8CodePage,
       std::string("a\0\xFD\xFF"
                   "b\0\0\0",
                   8)},
      {"cut sequence at the end", "\xE4\xB8", kUtf8CodePage, std::string("\xFD\xFF\0\0", 4)},
      {"gbk source", "\xD6\xD0", kGbkCodePage, std::string("\x2D\x4E\0\0", 4)},
      {"system code page is gbk", "\xD6\xD0", kSystemCodePage, std::string("\x2D\x4E\0\0", 4)},
      {"lone gbk lead byte", "\x81'", kGbkCodePage, std::string("\xFD\xFF'\0\0\0", 6)},
      {"unassigned gbk pair is one character", "\xA2\xA0'", kGbkCodePage,
       std::string("\xFD\xFF'\0\0\0", 6)},
      {"unknown code page", "ab", 12345, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TextToUtf16(Text(c.text), c.codePage), units(c.expected));
  }
}

TEST(CodePage, Utf16ToText) {
  struct Case {
    const char* name;
    std::string units;
    int codePage;
    Text expected;
  };
  // Reading stops at the first zero unit or at the end of the bytes, whichever comes first, and
  // half a unit at the end is dropped. A surrogate pair that GBK lacks gives one question mark,
  // not two; a lone surrogate gives one and the letter after it is kept.
  const Case cases[] = {
      {"empty", "", kGbkCodePage, ""},
      {"lone terminator", std::string("\0\0", 2), kGbkCodePage, ""},
      {"two characters", std::string("\x2D\x4E\x87\x65\0\0", 6), kGbkCodePage, "\xD6\xD0\xCE\xC4"},
      {"system code page is gbk", std::string("\x2D\x4E\0\0", 4), kSystemCodePage, "\xD6\xD0"},
      {"stops at the first zero unit", std::string("a\0\0\0b\0", 6), kGbkCodePage, "a"},
      {"no terminator", std::string("a\0b\0", 4), kGbkCodePage, "ab"},
      {"odd last byte ignored", std::string("a\0b", 3), kGbkCodePage, "a"},
      {"character gbk lacks", std::string("\x3D\xD8\x00\xDE\0\0", 6), kGbkCodePage, "?"},
      {"lone surrogate",
       std::string("\x3D\xD8"
                   "a\0\0\0",
                   6),
       kGbkCodePage, "?a"},
      {"replacement character", std::string("\xFD\xFF\0\0", 4), kGbkCodePage, "?"},
      {"utf-8 target", std::string("\x2D\x4E\0\0", 4), kUtf8CodePage, "\xE4\xB8\xAD"},
      {"unknown code page", std::string("a\0\0\0", 4), 12345, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToText(units(c.units), c.codePage), c.expected);
  }
}

TEST(CodePage, EngineBoundary) {
  struct Case {
    const char* name;
    std::string gbk;
    std::string utf8;
  };
  // 81 5C is one character whose second byte equals a backslash, so it must not be read as an
  // escape. In 81 27 the second byte cannot belong to a pair, so the quote stays a character of
  // its own.
  const Case toUtf8[] = {
      {"ascii", "a'b\\", "a'b\\"},
      {"characters", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"second byte equal to a backslash", "\x81\x5C", "\xE4\xB9\x97"},
      {"lone lead byte keeps the quote after it", "\x81'", "\xEF\xBF\xBD'"},
      {"lead byte at the end", "a\x81", "a\xEF\xBF\xBD"},
      {"byte that cannot lead", "\xFF\\", "\xEF\xBF\xBD\\"},
  };
  for (const Case& c : toUtf8) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8);
  }
  // Here utf8 is the input and gbk the expected result. ED A0 BD ED B8 80 is a surrogate pair with
  // each half encoded in three bytes, and it counts as one character.
  const Case toGbk[] = {
      {"characters", "\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87"},
      {"character gbk lacks", "?", "\xF0\x9F\x98\x80"},
      {"surrogate pair as the engine stores it", "?", "\xED\xA0\xBD\xED\xB8\x80"},
      {"invalid bytes", "a?b",
       "a\xFF"
       "b"},
      {"ends at a nul", "a", std::string("a\0b", 3)},
  };
  for (const Case& c : toGbk) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(utf8ToGbk(c.utf8), Text(c.gbk));
  }
}

TEST(CodePage, GbkCharacterLength) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t offset;
    int expected;
  };
  // The result is 0 only at the end of the bytes. A lead byte without a fitting second byte counts
  // as 1, so a caller that steps by the result moves on past damaged input.
  const Case cases[] = {
      {"past the end", "a", 1, 0},
      {"ascii", "a", 0, 1},
      {"pair", "\xD6\xD0", 0, 2},
      {"highest pair", "\xFE\xFE", 0, 2},
      {"second byte equal to a backslash", "\x81\x5C", 0, 2},
      {"second byte too low", "\x81'", 0, 1},
      {"second byte 7F", "\x81\x7F", 0, 1},
      {"lead byte at the end", "a\x81", 1, 1},
      {"80 leads nothing", "\x80\x40", 0, 1},
      {"FF leads nothing", "\xFF\x40", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(doubleByte::gbkCharacterLength(c.bytes, c.offset), c.expected);
  }
}

TEST(CodePage, LongTextsGrowTheBuffer) {
  // Each bad byte becomes three bytes of replacement, more than the first buffer holds.
  const std::string bad(3000, '\xFF');
  std::string expected;
  // 3,000 input bytes become 9,000 bytes of UTF-8.
  for (int i = 0; i < 3000; ++i) expected += "\xEF\xBF\xBD";
  EXPECT_EQ(gbkToUtf8(bad), expected);

  std::string utf8;
  std::string gbk;
  for (int i = 0; i < 2000; ++i) {
    utf8 += "\xE4\xB8\xAD";
    gbk += "\xD6\xD0";
  }
  // The first call names no code page, so this also relies on UTF-8 being the default. The 2,000
  // characters pass through 6,000 bytes of UTF-8 and 4,002 of UTF-16 to 4,000 of GBK.
  EXPECT_EQ(Utf16ToText(TextToUtf16(Text(utf8)), kGbkCodePage), Text(gbk));
}

}  // namespace
}  // namespace idq
