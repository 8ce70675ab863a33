/*
 * Feeds byte strings to readTableBytes() and compares the cells in the short notation of
 * describe(). The path covered runs from guessing the encoding, through choosing the separator and
 * splitting quoted fields, to the sheet argument and the size limits. Text input has no sheet
 * names, so sheets and sheet stay empty even on success. A refused input must leave the table
 * without rows.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/table/Table.h"
#include "tests/table/TableCells.h"
#include "text/Bytes.h"
#include "text/CodePage.h"
#include "text/Text.h"

namespace idq {
namespace {

using testing::describe;
using testing::Described;

// Little-endian UTF-16 with its byte order mark, as the office suites write "Unicode text".
std::string utf16Little(const std::string& utf8) {
  const Bytes units = TextToUtf16(Text(utf8), kUtf8CodePage);
  // The conversion ends with a two-byte terminator, which a file would not hold. So "a" becomes FF
  // FE 61 00, without the trailing 00 00.
  return "\xFF\xFE" + std::string(units.view().substr(0, units.view().size() - 2));
}

std::string utf16Big(const std::string& utf8) {
  std::string bytes = utf16Little(utf8);
  // Swaps the mark along with the text: FF FE 61 00 becomes FE FF 00 61.
  for (std::size_t at = 0; at + 1 < bytes.size(); at += 2) std::swap(bytes[at], bytes[at + 1]);
  return bytes;
}

TEST(CsvRead, TablesOfText) {
  struct Row {
    const char* name;
    std::string bytes;
    Described rows;
  };
  // In "a,b\tc\nd\te\n" the tab splits both lines and the comma just the first, so the tab is the
  // separator and "a,b" stays one cell. An empty field is an Empty cell, written "", while a blank
  // line is a row with no cells. Rows are not padded to equal length. Bytes that are no valid
  // UTF-8 are read as GBK, but after a UTF-8 mark the encoding is settled and a bad byte becomes
  // U+FFFD.
  const Row rows[] = {
      {"empty input", "", {}},
      {"one number a line", "110101\n220202\n", {{"T:110101"}, {"T:220202"}}},
      {"comma", "a,b,c\r\n1,2,3\r\n", {{"T:a", "T:b", "T:c"}, {"T:1", "T:2", "T:3"}}},
      {"tab", "a\tb\r\n1\t2\r\n", {{"T:a", "T:b"}, {"T:1", "T:2"}}},
      {"semicolon", "a;b\n1;2\n", {{"T:a", "T:b"}, {"T:1", "T:2"}}},
      {"tab wins over a stray comma", "a,b\tc\nd\te\n", {{"T:a,b", "T:c"}, {"T:d", "T:e"}}},
      {"quoted separators", "\"a,b\";c\n\"d,e\";f\n", {{"T:a,b", "T:c"}, {"T:d,e", "T:f"}}},
      {"doubled quotes", "\"say \"\"hi\"\"\",x\ny,z\n", {{"T:say \"hi\"", "T:x"}, {"T:y", "T:z"}}},
      {"line break in quotes", "\"a\r\nb\",c\r\nd,e\r\n", {{"T:a\r\nb", "T:c"}, {"T:d", "T:e"}}},
      {"text after a closing quote", "\"ab\"c,d\ne,f\n", {{"T:abc", "T:d"}, {"T:e", "T:f"}}},
      {"unterminated quote runs to the end", "\"abc,d\nx", {{"T:abc,d\nx"}}},
      {"CR line ends", "a,b\rc,d\r", {{"T:a", "T:b"}, {"T:c", "T:d"}}},
      {"no final line end", "a,b\nc,d", {{"T:a", "T:b"}, {"T:c", "T:d"}}},
      {"blank line", "a,b\n\nc,d\n", {{"T:a", "T:b"}, {}, {"T:c", "T:d"}}},
      {"empty fields", "a,,c\n,,\n", {{"T:a", "", "T:c"}, {"", "", ""}}},
      {"ragged rows", "a,b,c\nd\ne,f\n", {{"T:a", "T:b", "T:c"}, {"T:d"}, {"T:e", "T:f"}}},
      {"blanks kept", " a , b\n", {{"T: a ", "T: b"}}},
      {"UTF-8", "姓名,号码\n张三,1\n", {{"T:姓名", "T:号码"}, {"T:张三", "T:1"}}},
      {"UTF-8 with BOM",
       "\xEF\xBB\xBF姓名,号码\r\n张三,1\r\n",
       {{"T:姓名", "T:号码"}, {"T:张三", "T:1"}}},
      {"GBK",
       "\xD0\xD5\xC3\xFB,\xBA\xC5\xC2\xEB\r\n\xD5\xC5\xC8\xFD,1\r\n",
       {{"T:姓名", "T:号码"}, {"T:张三", "T:1"}}},
      {"bad UTF-8 after a BOM",
       "\xEF\xBB\xBF"
       "a\xFF,b\n",
       {{"T:a\xEF\xBF\xBD", "T:b"}}},
      {"UTF-16 LE with BOM",
       utf16Little("姓名\t号码\r\n张三\t1\r\n"),
       {{"T:姓名", "T:号码"}, {"T:张三", "T:1"}}},
      {"UTF-16 BE with BOM",
       utf16Big("姓名\t号码\r\n张三\t1\r\n"),
       {{"T:姓名", "T:号码"}, {"T:张三", "T:1"}}},
      {"a number with an exponent stays text",
       "1.10101199003071E+017\n",
       {{"T:1.10101199003071E+017"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TableRead read = readTableBytes(row.bytes, "");
    EXPECT_EQ(read.fault, TableFault::None);
    EXPECT_EQ(read.kind, TableKind::Text);
    // Every cell is Text or Empty: digits stay as written, so leading zeros and long numbers are
    // not lost to a conversion.
    EXPECT_EQ(describe(read.table.rows), row.rows);
    EXPECT_TRUE(read.table.sheets.empty());
    EXPECT_EQ(read.table.sheet, "");
  }
}

TEST(CsvRead, TextHasOneSheet) {
  struct Row {
    const char* sheet;
    TableFault fault;
  };
  // Text counts as a single sheet, numbered 1 and without a name. An empty argument takes it too;
  // 2 or a name finds nothing.
  const Row rows[] = {{"", TableFault::None},
                      {"1", TableFault::None},
                      {"2", TableFault::NoSuchSheet},
                      {"名单", TableFault::NoSuchSheet}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.sheet);
    const TableRead read = readTableBytes("a,b\n", row.sheet);
    EXPECT_EQ(read.fault, row.fault);
    // Rows are present exactly when there is no fault.
    EXPECT_EQ(read.table.rows.empty(), row.fault != TableFault::None);
  }
}

TEST(CsvRead, RefusesWhatIsNoText) {
  struct Row {
    const char* name;
    std::string bytes;
    TableFault fault;
  };
  // The binary sample needs its length of 16 because it holds NUL bytes, at which a plain literal
  // would end. The second sample is about 5 MB, far below the size limit, so it is the count of
  // 5,000,001 rows that refuses it.
  const Row rows[] = {
      {"binary", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), TableFault::NotATable},
      // Each line is a row, and rows count towards the cell limit.
      {"past the cell limit", std::string(5'000'001, '\n'), TableFault::TooLarge},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TableRead read = readTableBytes(row.bytes, "");
    EXPECT_EQ(read.fault, row.fault);
    // The kind is Text even for a refusal, as nothing marked the bytes as a workbook.
    EXPECT_EQ(read.kind, TableKind::Text);
    EXPECT_TRUE(read.table.rows.empty());
  }
}

TEST(CsvRead, PasteOverTheSizeLimitIsTooLarge) {
  // One byte past 256 MiB, that is 268,435,457 bytes. Without separators or line ends it would be
  // a single cell, so the cell limit cannot be what refuses it.
  std::string bytes((std::size_t{256} << 20) + 1, 'a');
  const TableRead read = readTableBytes(std::move(bytes), "");
  EXPECT_EQ(read.fault, TableFault::TooLarge);
  EXPECT_TRUE(read.table.rows.empty());
}

}  // namespace
}  // namespace idq
