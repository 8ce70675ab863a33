/*
 * Writes cell tables as CSV and .xlsx and checks them three ways: against exact bytes, by reading
 * them back with the program's own reader, and by a Python script using openpyxl as an independent
 * view. The list kList serves most tests and mixes digit texts, numbers, a date and text that
 * needs quoting. Further tests cover what the formats cannot hold and what a failed or repeated
 * write leaves in the folder.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/table/Table.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/table/TableCells.h"

namespace idq {
namespace {

using testing::describe;
using testing::number;
using testing::text;
using Rows = std::vector<std::vector<Cell>>;

// The order of entries is unspecified, so callers compare a single name or the count.
std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// A list as the lookup writes it back: texts that look like numbers, numbers, a date.
const Rows kList = {
    {text("姓名"), text("身份证号码"), text("电话"), text("日期")},
    {text("张三"), text("110101199003071233"), text("13800138000"),
     number(45296, "45296", "yyyy-mm-dd")},
    {text("李四"), number(110101900307123, "110101900307123"), number(13912345678, "13912345678")},
    {text(" 王五"), text("a,\"b\"\r\nc")},
};

TEST(CsvWrite, ExactBytes) {
  struct Row {
    const char* name;
    Rows rows;
    char separator;
    std::string bytes;
  };
  // A field is quoted when it holds the separator, a quote, CR or LF, or begins or ends with a
  // blank. Blanks inside do not matter, nor does a separator not in use: "a;b" stays bare with
  // commas, "a,b" with tabs. A row without cells still gives its line end, so row positions are
  // kept.
  const Row rows[] = {
      {"no rows", {}, ',', ""},
      {"plain", {{text("a"), text("b")}, {text("1"), text("2")}}, ',', "a,b\r\n1,2\r\n"},
      {"empty cells and a row of none",
       {{text("a"), text(""), text("c")}, {}},
       ',',
       "a,,c\r\n\r\n"},
      {"numbers as their text",
       {{number(1.10101199003071E+17, "110101199003071000")}},
       ',',
       "110101199003071000\r\n"},
      {"quoted when needed",
       {{text("a,b"), text("say \"hi\""), text("x\ny"), text("x\ry"), text(" lead"),
         text("trail\t"), text("in side"), text("a;b")}},
       ',',
       "\"a,b\",\"say \"\"hi\"\"\",\"x\ny\",\"x\ry\",\" lead\",\"trail\t\",in side,a;b\r\n"},
      {"tab separated", {{text("a,b"), text("c\td")}}, '\t', "a,b\t\"c\td\"\r\n"},
      {"UTF-8 as it is", {{text("张三"), text("身份证号码")}}, ',', "张三,身份证号码\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(csvText(row.rows, row.separator), row.bytes);
  }
}

TEST(CsvWrite, FileHasAByteOrderMarkAndReadsBack) {
  const kit::TemporaryFolder folder;
  const std::string path = folder.filePath("list.csv");
  ASSERT_TRUE(writeCsv(path, kList));
  // The mark belongs to the file alone; csvText() does not add it.
  EXPECT_EQ(kit::readFile(path), "\xEF\xBB\xBF" + csvText(kList, ','));
  // Nothing but the target may remain, so a helper file would fail this.
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"list.csv"});

  const TableRead read = readTableFile(path, "");
  ASSERT_EQ(read.fault, TableFault::None);
  // CSV has no types, so the numbers return as text and the date as its bare serial 45296. The
  // leading space of 王五 survives through the quotes.
  EXPECT_EQ(describe(read.table.rows),
            (testing::Described{{"T:姓名", "T:身份证号码", "T:电话", "T:日期"},
                                {"T:张三", "T:110101199003071233", "T:13800138000", "T:45296"},
                                {"T:李四", "T:110101900307123", "T:13912345678"},
                                {"T: 王五", "T:a,\"b\"\r\nc"}}));
}

TEST(XlsxWrite, OpenpyxlSeesTextsNumbersDatesBoldHeaderAndFrozenRow) {
  const kit::TemporaryFolder folder;
  const std::string path = folder.filePath("list.xlsx");
  ASSERT_TRUE(writeXlsx(path, kList));
  EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"list.xlsx"});
  // Each cell line gives address, type, value, number format and weight. B2 is s and B3 is n
  // although both look like digits: the type comes from the cell's kind, not from its text. Widths
  // are the longest content plus 2.7109375, with a Chinese character counted as two: 18 digits
  // give 20.7109375, and a space with two characters gives 5 and so 7.7109375. The date column
  // counts the ten characters of 2024-01-05, not the five of 45296.
  EXPECT_EQ(kit::runCommand("/usr/bin/python3 " IDQ_TABLE_READER " " + path, 30),
            "A1 s '姓名' General bold\n"
            "B1 s '身份证号码' General bold\n"
            "C1 s '电话' General bold\n"
            "D1 s '日期' General bold\n"
            "A2 s '张三' General plain\n"
            "B2 s '110101199003071233' General plain\n"
            "C2 s '13800138000' General plain\n"
            "D2 d 2024-01-05T00:00:00 yyyy-mm-dd plain\n"
            "A3 s '李四' General plain\n"
            "B3 n 110101900307123 General plain\n"
            "C3 n 13912345678 General plain\n"
            "A4 s ' 王五' General plain\n"
            // openpyxl leaves the format's escape of CR undecoded in an inline string.
            "B4 s 'a,\"b\"_x000D_\\nc' General plain\n"
            "freeze A2\n"
            "width A 7.7109375\n"
            "width B 20.7109375\n"
            "width C 13.7109375\n"
            "width D 12.7109375\n");
}

TEST(XlsxWrite, ReadsBackAsWritten) {
  const kit::TemporaryFolder folder;
  const std::string path = folder.filePath("list.xlsx");
  ASSERT_TRUE(writeXlsx(path, kList));
  const TableRead read = readTableFile(path, "");
  ASSERT_EQ(read.fault, TableFault::None);
  EXPECT_EQ(read.kind, TableKind::Xlsx);
  // The writer takes no sheet name and uses Sheet1.
  EXPECT_EQ(read.table.sheets, std::vector<std::string>{"Sheet1"});
  // Unlike CSV, this keeps kinds and formats, so the tables match in full, with the date as
  // "N:45296 [yyyy-mm-dd]" and the line break in the last row still CR LF.
  EXPECT_EQ(describe(read.table.rows), describe(kList));
}

TEST(XlsxWrite, TextsTheFormatCannotHoldAsTheyAre) {
  const kit::TemporaryFolder folder;
  const std::string path = folder.filePath("odd.xlsx");
  const std::string longText = std::string(40'000, 'x');
  // 32,767 characters of three bytes each, then a fourth.
  std::string longChinese;
  // One character past the limit of 32,767.
  for (int count = 0; count < 32'768; ++count) longChinese += "张";
  ASSERT_TRUE(writeXlsx(
      path, {{text("a\x01z"), text("bad \xFF byte"), text(longText), text(longChinese)}}));
  const TableRead read = readTableFile(path, "");
  ASSERT_EQ(read.fault, TableFault::None);
  ASSERT_EQ(read.table.rows.size(), 1u);
  ASSERT_EQ(read.table.rows[0].size(), 4u);
  // The control character is stored as the escape _x0001_ and decoded again by the reader, so it
  // survives the round trip.
  EXPECT_EQ(read.table.rows[0][0].text, "a\x01z");
  // A byte that is not UTF-8 cannot be restored: it is written as U+FFFD.
  EXPECT_EQ(read.table.rows[0][1].text, "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(read.table.rows[0][2].text, std::string(32'767, 'x'));
  // The cut counts characters, not bytes: 32,767 of them are 98,301 bytes, and none is split.
  EXPECT_EQ(read.table.rows[0][3].text, longChinese.substr(0, 3 * 32'767));
  // Shows the stored form, which the reader above hides by decoding. The output is cut to two
  // lines of 40 so that the long cells stay out.
  EXPECT_EQ(
      kit::runCommand(
          "/usr/bin/python3 " IDQ_TABLE_READER " " + path + " | sed -n 1,2p | cut -c1-40", 30),
      "A1 s 'a_x0001_z' General bold\nB1 s 'bad \xEF\xBF\xBD byte' General bold\n");
}

TEST(TableWrite, FailureLeavesNothingBehind) {
  const kit::TemporaryFolder folder;
  const std::string taken = folder.filePath("taken");
  ASSERT_EQ(mkdir(taken.c_str(), 0700), 0);
  // A sheet holds 1,048,576 rows and 16,384 columns; each table is one past. These rows have no
  // cells, so the row count alone must refuse them.
  const Rows tooManyRows(1'048'577);
  const Rows tooManyColumns = {std::vector<Cell>(16'385, text("x"))};
  // CSV has no grid, so only the workbook refuses the last two.
  struct Row {
    const char* name;
    std::string path;
    // A reference, to spare copying the large tables; they have to outlive the cases.
    const Rows& rows;
    bool csvFails;
  };
  const Row rows[] = {
      {"folder missing", folder.filePath("missing/list"), kList, true},
      {"target is a folder", taken, kList, true},
      {"target names no file", folder.path() + "/", kList, true},
      {"too many rows", folder.filePath("rows"), tooManyRows, false},
      {"too many columns", folder.filePath("columns"), tooManyColumns, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_FALSE(writeXlsx(row.path, row.rows));
    // For the two oversized tables writeCsv() is not called, since a file it made would upset the
    // folder check below.
    if (row.csvFails) {
      EXPECT_FALSE(writeCsv(row.path, row.rows));
    }
    // The folder made at the start is still there, and neither a partial target nor a helper file
    // has joined it.
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"taken"});
  }
}

TEST(TableWrite, ReplacesAnOldFileWhole) {
  const kit::TemporaryFolder folder;
  for (const bool xlsx : {false, true}) {
    SCOPED_TRACE(xlsx ? "xlsx" : "csv");
    const std::string path = folder.filePath(xlsx ? "list.xlsx" : "list.csv");
    {
      const int old = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ASSERT_GE(old, 0);
      // The old content is no workbook and no part of the list, so any of it left in the new file
      // would disturb the read or the row count.
      ASSERT_EQ(::write(old, "old content that is longer", 26), 26);
      ::close(old);
    }
    ASSERT_TRUE(xlsx ? writeXlsx(path, kList) : writeCsv(path, kList));
    const TableRead read = readTableFile(path, "");
    EXPECT_EQ(read.fault, TableFault::None);
    // An exact count shows that the old text neither stayed as an extra row nor was appended to.
    EXPECT_EQ(read.table.rows.size(), kList.size());
  }
  // One file for each format; a third would be a leftover from replacing.
  EXPECT_EQ(folderEntries(folder.path()).size(), 2u);
}

}  // namespace
}  // namespace idq
