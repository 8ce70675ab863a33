#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "text/TextOps.h"

namespace idq {
namespace {

constexpr auto kExact = CaseMode::Exact;
constexpr auto kIgnore = CaseMode::IgnoreCase;

// A GBK character whose second byte is 0x5C (the backslash): 「\」 is not in this text.
const Text kBackslashSecond =
    "a\x95\x5C"
    "b";

std::vector<std::string> elements(const TextArray& items) {
  std::vector<std::string> out;
  for (const Text& item : items) out.push_back(item.bytes());
  return out;
}

TEST(Cutting, CountBytesAndClampToTheText) {
  struct Row {
    const char* name;
    Text got;
    Text expected;
  } rows[] = {
      {"left beyond end", left("ab", 5), "ab"},
      {"left zero", left("ab", 0), ""},
      {"left negative", left("ab", -1), ""},
      {"left cuts a character", left("\xD6\xD0", 1), "\xD6"},
      {"right", right("abc", 2), "bc"},
      {"right beyond end", right("abc", 9), "abc"},
      {"right zero", right("abc", 0), ""},
      {"mid past end", mid("ab", 3, 1), ""},
      {"mid start zero", mid("ab", 0, 1), ""},
      {"mid no length", mid("ab", 1, 0), ""},
      {"mid cut at end", mid("abcdef", 5, 10), "ef"},
      {"mid inside", mid("abcdef", 2, 3), "bcd"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
}

TEST(Find, StartsAndEdges) {
  struct Row {
    const char* name;
    Text text;
    Text sought;
    std::optional<int> start;
    CaseMode mode;
    int expected;
  } rows[] = {
      {"empty text", "", "a", {}, kExact, -1},
      {"empty sought", "abc", "", {}, kExact, 1},
      {"empty sought in empty text", "", "", {}, kExact, -1},
      {"empty sought past the end", "abc", "", 4, kExact, -1},
      {"empty sought later start", "abc", "", 3, kExact, 1},
      {"not found", "abc", "x", {}, kExact, -1},
      {"whole text", "abc", "abc", {}, kExact, 1},
      {"omitted start", "abcabc", "bc", {}, kExact, 2},
      {"start 3", "abcabc", "bc", 3, kExact, 5},
      {"start 7", "abcabc", "bc", 7, kExact, -1},
      {"start 9", "abcabc", "bc", 9, kExact, -1},
      {"start 0", "abcabc", "bc", 0, kExact, 2},
      {"negative start", "abcabc", "bc", -5, kExact, 2},
      {"at the end", "abcabc", "c", 6, kExact, 6},
      {"folded case", "User-agent: x", "User-Agent:", {}, kIgnore, 1},
      {"exact case", "User-agent: x", "User-Agent:", {}, kExact, -1},
      {"folded second bytes", "\xB0\x41", "\xB0\x61", {}, kIgnore, 1},
      {"only a second byte", kBackslashSecond, "\\", {}, kExact, -1},
      {"only a second byte folded", kBackslashSecond, "\\", {}, kIgnore, -1},
      {"after a double-byte character",
       "\xD6\xD0"
       "a",
       "a",
       {},
       kExact,
       3},
      {"second byte equal to the first", "\xB0\xB0\xB0", "\xB0\xB0", {}, kExact, 1},
      {"match after a split pair",
       "\xB0"
       "AB",
       "AB",
       {},
       kExact,
       -1},
      {"incomplete last character", "a\xB0", "\xB0", {}, kExact, 2},
      {"long ASCII run before the match", "0123456789abcdefghij\xD6\xD0xyz", "xyz", {}, kExact, 23},
      {"second byte inside a long run", "0123456789abcdef\xD6xy", "xy", {}, kExact, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int got = row.start ? find(row.text, row.sought, *row.start, row.mode)
                              : find(row.text, row.sought, row.mode);
    EXPECT_EQ(got, row.expected);
  }
}

TEST(FindLast, RegionEndsBeforeStart) {
  struct Row {
    const char* name;
    Text text;
    Text sought;
    std::optional<int> start;
    int expected;
  } rows[] = {
      {"empty text", "", ".", {}, -1},
      {"empty sought", "abc", "", {}, 1},
      {"empty sought start 1", "abc", "", 1, -1},
      {"not found", "abc", "x", {}, -1},
      {"omitted start", "a.b.c", ".", {}, 4},
      {"start 4", "a.b.c", ".", 4, 2},
      {"start 5", "a.b.c", ".", 5, 4},
      {"start 1", "a.b.c", ".", 1, -1},
      {"start beyond end", "a.b.c", ".", 40, 4},
      {"overlapping", "aaa", "aa", {}, 2},
      {"match must end before start", "abc", "bc", 3, -1},
      {"only a second byte", kBackslashSecond, "\\", {}, -1},
      {"last of several", "a:b:c", ":", {}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const int got = row.start ? findLast(row.text, row.sought, *row.start, kExact)
                              : findLast(row.text, row.sought, kExact);
    EXPECT_EQ(got, row.expected);
  }
  EXPECT_EQ(findLast("A.b", "a", kIgnore), 1);
}

TEST(Replace, LeftToRightWithoutRescanning) {
  struct Row {
    const char* name;
    Text got;
    Text expected;
  } rows[] = {
      {"empty text", replace("", "a", "b", kExact), ""},
      {"empty sought", replace("abc", "", "x", kExact), "abc"},
      {"not found", replace("abc", "x", "y", kExact), "abc"},
      {"whole text", replace("abc", "abc", "x", kExact), "x"},
      {"start middle end", replace("a-b-c-", "-", "+", kExact), "a+b+c+"},
      {"not rescanned", replace("aaaa", "aa", "a", kExact), "aa"},
      {"replacement holds the sought", replace("ab", "a", "aa", kExact), "aab"},
      {"folded", replace("set-cookie: a", "Set-Cookie", "Set-Cookie", kIgnore), "Set-Cookie: a"},
      {"exact leaves other case", replace("set-cookie: a", "Set-Cookie", "X", kExact),
       "set-cookie: a"},
      {"omitted replacement removes", replace("a,b,,c", ",", kExact), "abc"},
      {"second byte untouched", replace(kBackslashSecond, "\\", "/", kExact), kBackslashSecond},
      {"incomplete last character stays", replace("ab\xB0", "b", "c", kExact), "ac\xB0"},
      {"match ends in the last byte", replace("xab", "ab", "", kExact), "x"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
}

TEST(Split, EveryEdge) {
  struct Row {
    const char* name;
    Text text;
    Text separator;
    std::vector<std::string> expected;
  } rows[] = {
      {"empty text", "", ";", {}},
      {"empty separator", "a;b", "", {"a;b"}},
      {"not found", "abc", ";", {"abc"}},
      {"trailing separator", "a;b;", ";", {"a", "b"}},
      {"leading and doubled", ";a;;b", ";", {"", "a", "", "b"}},
      {"only a separator", ";", ";", {""}},
      {"two separators", ";;", ";", {"", ""}},
      {"long separator", "a\r\nb\r\n\r\nc", "\r\n", {"a", "b", "", "c"}},
      {"second byte not a separator", kBackslashSecond, "\\", {kBackslashSecond.bytes()}},
      {"exact case only", "aXbxc", "x", {"aXb", "c"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(elements(split(row.text, row.separator)), row.expected);
  }
}

// The searching operations written plainly, one character at a time, to check the fast forms
// against.
namespace plain {

constexpr std::size_t kEnd = std::string::npos;

unsigned char fold(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte + 32) : byte;
}

bool equalAt(const std::string& text, std::size_t at, const std::string& sought, CaseMode mode) {
  for (std::size_t i = 0; i < sought.size(); ++i) {
    auto a = static_cast<unsigned char>(text[at + i]);
    auto b = static_cast<unsigned char>(sought[i]);
    if (mode == kIgnore) {
      a = fold(a);
      b = fold(b);
    }
    if (a != b) return false;
  }
  return true;
}

// The position after the character at `at`, or kEnd where a lead byte is the last byte.
std::size_t step(const std::string& text, std::size_t at) {
  if (static_cast<unsigned char>(text[at]) < 0x80) return at + 1;
  return at + 1 < text.size() ? at + 2 : kEnd;
}

int find(const std::string& text, const std::string& sought, int start, CaseMode mode) {
  const std::size_t begin = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
  if (begin >= text.size()) return -1;
  if (sought.empty()) return 1;
  for (std::size_t at = begin; at != kEnd && text.size() - at >= sought.size();
       at = step(text, at)) {
    if (equalAt(text, at, sought, mode)) return static_cast<int>(at + 1);
  }
  return -1;
}

int findLast(const std::string& text, const std::string& sought, int start, CaseMode mode) {
  if (start <= 1) return -1;
  const std::string region = text.substr(0, static_cast<std::size_t>(start - 1));
  if (region.empty()) return -1;
  if (sought.empty()) return 1;
  int last = -1;
  for (std::size_t at = 0; at != kEnd && region.size() - at >= sought.size();
       at = step(region, at)) {
    if (equalAt(region, at, sought, mode)) last = static_cast<int>(at + 1);
  }
  return last;
}

std::string replace(const std::string& text, const std::string& sought,
                    const std::string& replacement, CaseMode mode) {
  if (text.empty() || sought.empty()) return text;
  std::string result;
  std::size_t at = 0;
  while (text.size() - at >= sought.size()) {
    if (equalAt(text, at, sought, mode)) {
      result += replacement;
      at += sought.size();
      continue;
    }
    const std::size_t next = step(text, at);
    if (next == kEnd) break;
    result.append(text, at, next - at);
    at = next;
  }
  result.append(text, at);
  return result;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  if (text.empty()) return {};
  if (separator.empty()) return {text};
  std::vector<std::string> items;
  std::size_t segment = 0;
  std::size_t at = 0;
  while (text.size() - at >= separator.size()) {
    if (equalAt(text, at, separator, kExact)) {
      items.push_back(text.substr(segment, at - segment));
      at += separator.size();
      segment = at;
      continue;
    }
    const std::size_t next = step(text, at);
    if (next == kEnd) break;
    at = next;
  }
  if (segment < text.size()) items.push_back(text.substr(segment));
  return items;
}

}  // namespace plain

// Random texts dense in double-byte characters, lone lead bytes, letters of both cases and
// second bytes such as 0x5C, ';' and 'A', from a few bytes so that matches are frequent.
class RandomTexts {
 public:
  std::string text() {
    const std::size_t kind = below(4);
    // Lengths around 64 and 128 put matches and runs of double-byte characters across the
    // edges of the blocks that the scan classifies at a time.
    const std::size_t length = kind == 0   ? below(12)
                               : kind == 1 ? 56 + below(16)
                               : kind == 2 ? 120 + below(16)
                                           : below(600);
    const std::size_t doubleShare = below(3) == 0 ? 95 : 45;
    std::string out;
    while (out.size() < length) {
      if (below(100) < doubleShare) {
        out.push_back(pick("\x81\xA1\xA1\xB0\xC1\xFE"));
        if (below(40) != 0) out.push_back(pick("\x40\x41\x5C\x61;\xA1\xA1\xB0\xC1"));
      } else {
        out.push_back(pick("aAbB;\\\\ "));
      }
    }
    return out;
  }

  // Mostly a piece of the text itself, which may begin at a second byte; else a short random
  // text; now and then empty.
  std::string sought(const std::string& text) {
    if (below(20) == 0) return "";
    if (!text.empty() && below(3) != 0) {
      const std::size_t at = below(text.size());
      return text.substr(at, 1 + below(4));
    }
    std::string out = this->text().substr(0, 1 + below(3));
    return out.empty() ? "a" : out;
  }

  std::string replacement() { return text().substr(0, below(4)); }

  int start(const std::string& text) { return static_cast<int>(below(text.size() + 5)) - 2; }

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(engine_);
  }
  char pick(std::string_view from) { return from[below(from.size())]; }

  std::mt19937 engine_{20240611};
};

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
    out += ' ';
  }
  return out;
}

TEST(FastForms, AgreeWithThePlainFormsOnRandomTexts) {
  RandomTexts random;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random.text();
    const std::string sought = random.sought(text);
    const std::string replacement = random.replacement();
    const int start = random.start(text);
    SCOPED_TRACE("text " + hex(text) + "| sought " + hex(sought) + "| start " +
                 std::to_string(start));
    const Text value(text);
    const Text soughtValue(sought);
    const int end = static_cast<int>(text.size()) + 1;
    for (const CaseMode mode : {kExact, kIgnore}) {
      ASSERT_EQ(find(value, soughtValue, mode), plain::find(text, sought, 1, mode));
      ASSERT_EQ(find(value, soughtValue, start, mode), plain::find(text, sought, start, mode));
      ASSERT_EQ(findLast(value, soughtValue, mode), plain::findLast(text, sought, end, mode));
      ASSERT_EQ(findLast(value, soughtValue, start, mode),
                plain::findLast(text, sought, start, mode));
      ASSERT_EQ(replace(value, soughtValue, Text(replacement), mode).bytes(),
                plain::replace(text, sought, replacement, mode));
    }
    ASSERT_EQ(elements(split(value, soughtValue)), plain::split(text, sought));
  }
}

// Long texts put thousands of matches in one call, past the batches and buffers that replace
// and split fill as they go; the replacements cover each way a piece of its own length is
// written back and the growing and shrinking results.
TEST(FastForms, AgreeWithThePlainFormsOnLongTexts) {
  struct Row {
    const char* name;
    std::string sought;
    std::string replacement;
  } rows[] = {
      {"ASCII byte, longer piece", ";", ", "},
      {"ASCII byte, same length", ";", ","},
      {"ASCII byte removed", ";", ""},
      {"letter, folded", "a", "Zz"},
      {"pair, same length", "\xA1\xA1", "\xA3\xAC"},
      {"pair, longer piece", "\xB0\x41", "[\xC1\x5C]"},
      {"lone lead byte", "\xB0", "\xC1"},
      {"several characters, same length", "a;\xA1\xA1",
       "\xC1\x40"
       "bB"},
      {"several characters, shorter piece",
       "b\xB0"
       "a",
       "-"},
      {"long piece", ";", "0123456789abcdefghij"},
      {"ten bytes, same length", "Set-Cookie", "SET-COOKIE"},
      {"sixteen bytes, same length",
       ";a\xA1\xA1"
       "b\x81\x40"
       "aaaa;bbbb",
       "\xC1\x61"
       "0123456789abcd"},
  };
  std::mt19937 engine(20240612);
  const std::string alphabet = "aAbB;\\ \x81\xA1\xA1\xB0\xC1\xFE\x40\x41\x5C";
  for (int round = 0; round < 4; ++round) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round));
      // The sought text spliced in often, so that it matches thousands of times.
      std::string text;
      const std::size_t length = 20000 + 997 * static_cast<std::size_t>(round);
      while (text.size() < length) {
        if (engine() % 16 == 0) text += row.sought;
        text.push_back(alphabet[engine() % alphabet.size()]);
      }
      const Text value(text);
      const Text sought(row.sought);
      for (const CaseMode mode : {kExact, kIgnore}) {
        ASSERT_EQ(replace(value, sought, Text(row.replacement), mode).bytes(),
                  plain::replace(text, row.sought, row.replacement, mode));
      }
      ASSERT_EQ(elements(split(value, sought)), plain::split(text, row.sought));
    }
  }
}

TEST(Spaces, OnlyTheTwoKindsCount) {
  struct Row {
    const char* name;
    Text got;
    Text expected;
  } rows[] = {
      {"trim empty", trim(""), ""},
      {"trim spaces only", trim("  \xA1\xA1 "), ""},
      {"trim both ends",
       trim(" \xA1\xA1"
            "a b\xA1\xA1 "),
       "a b"},
      {"trim keeps CR and tab", trim(" a\r\t "), "a\r\t"},
      {"trim keeps a leading tab", trim("\ta "), "\ta"},
      {"trim incomplete last keeps spaces", trim(" a \xB0"), "a "},
      {"trim incomplete after spaces", trim("  \xB0"), ""},
      {"trim half a full-width space", trim("a\xA1"), "a"},
      {"trim full-width space in the middle",
       trim("a\xA1\xA1"
            "b"),
       "a\xA1\xA1"
       "b"},
      {"trim A1 as a second byte", trim("\xB0\xA1\xA1\xA1"), "\xB0\xA1"},
      {"removeSpaces", removeSpaces(" a\xA1\xA1 b "), "ab"},
      {"removeSpaces drops an incomplete last", removeSpaces("a \xB0"), "a"},
      {"removeSpaces keeps a space-like second byte", removeSpaces("\xB0\x20"), "\xB0\x20"},
      {"toLower ASCII only", toLower("AbC\xC1\x41Z"), "abc\xC1\x41z"},
      {"toLower keeps incomplete last", toLower("A\xC1"), "a\xC1"},
      {"fold full-width", foldFullWidth("\xA3\xB1\xA1\xA1\xA1\xAB\xA1\xEE\xA3\xC1\xD6\xD0"),
       "1 ~*A\xD6\xD0"},
      {"fold drops incomplete last", foldFullWidth("1\xA3"), "1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.got, row.expected);
  }
}

TEST(Numbers, ReadTheLeadingNumber) {
  struct Row {
    Text text;
    double number;
    int integer;
  } rows[] = {
      {"", 0, 0},
      {"11", 11, 11},
      {"\xA3\xB1\xA3\xB1", 11, 11},
      {"1x", 1, 1},
      {"x1", 0, 0},
      {" -2.5", -2.5, -2},
      {"\t\r\n+7", 7, 7},
      {"8080/", 8080, 8080},
      {".5", 0.5, 0},
      {"5.", 5, 5},
      {".", 0, 0},
      {"-", 0, 0},
      {"1e3", 1000, 1},
      {"1D2", 100, 1},
      {"2e", 2, 2},
      {"2e+", 2, 2},
      {"1.5E-1x", 0.15, 1},
      {"\xA3\xAD\xA3\xB3", -3, -3},
      {"4294967297", 4294967297.0, 1},
      {"2147483648", 2147483648.0, -2147483647 - 1},
      {"-2147483649", -2147483649.0, 2147483647},
      {"\xA1\xA1"
       "12",
       12, 12},
      {"0x10", 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.bytes());
    EXPECT_EQ(toNumber(row.text), row.number);
    EXPECT_EQ(toInteger(row.text), row.integer);
  }
  EXPECT_TRUE(std::isinf(toNumber("1e999")));
}

TEST(Numbers, WriteFixedForms) {
  struct Row {
    Text got;
    Text expected;
  } rows[] = {
      {toText(0), "0"},
      {toText(-7), "-7"},
      {toText(-2147483647 - 1), "-2147483648"},
      {toText(0.5), "0.5"},
      {toText(100.0), "100"},
      {toText(1e20), "1e+020"},
      {toText(1.5e-7), "1.5e-007"},
      {toText(1.0 / 3.0), "0.3333333333333"},
      {toText(-1234567890123.0), "-1234567890123"},
      {toText(12345678901234.0), "1.234567890123e+013"},
      {toText(0.0001), "0.0001"},
      {toText(0.00001), "1e-005"},
      {toText(1e300), "1e+300"},
      {toText(18.0), "18"},
      {toText(-0.25), "-0.25"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.expected.bytes());
    EXPECT_EQ(row.got, row.expected);
  }
}

TEST(Conversions, BuffersAndBytes) {
  EXPECT_EQ(toText(Bytes(std::string_view("ab\0c", 4))), Text("ab"));
  EXPECT_EQ(toText(Bytes()), Text());
  EXPECT_EQ(toText(Bytes(std::string_view("\0a", 2))), Text());
  EXPECT_EQ(toBytes("ab"), Bytes("ab"));
  EXPECT_TRUE(toBytes("").isEmpty());
  EXPECT_EQ(charText(0x141), Text("A"));
  EXPECT_TRUE(charText(0).isEmpty());
  EXPECT_TRUE(charText(256).isEmpty());
  EXPECT_EQ(spaces(3), Text("   "));
  EXPECT_TRUE(spaces(0).isEmpty());
  EXPECT_EQ(zeroBytes(2), Bytes(std::string_view("\0\0", 2)));
  EXPECT_TRUE(zeroBytes(-1).isEmpty());
  EXPECT_EQ(bytesLeft(Bytes("abc"), 2), Bytes("ab"));
  EXPECT_EQ(bytesLeft(Bytes("abc"), 9), Bytes("abc"));
  EXPECT_TRUE(bytesLeft(Bytes("abc"), -1).isEmpty());
  EXPECT_EQ(bytesLength(Bytes("abc")), 3);
}

TEST(Joining, ConcatAndCompare) {
  EXPECT_EQ(concat(Text(), Text()), Text(""));
  EXPECT_EQ(concat("a", Text("b"), Text(), "c"), Text("abc"));
  EXPECT_EQ(bytesConcat(Bytes("a"), Bytes(), Bytes(std::string_view("\0", 1))),
            Bytes(std::string_view("a\0", 2)));
  EXPECT_TRUE(bytesConcat(Bytes(), Bytes()).isEmpty());
  EXPECT_TRUE(equals(Text(), ""));
  EXPECT_EQ(bitOr(0x80000010, 0x00080000, 0x00200000, 0x00800000), static_cast<int>(0x80A80010));
  EXPECT_EQ(bitOr(5), 5);
}

}  // namespace
}  // namespace idq
