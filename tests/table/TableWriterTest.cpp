/*
 * Writes small and long lists through TableWriter and checks what ends up on disk. One test
 * finishes the file and reads it back with readTableFile, so writer and reader are checked against
 * each other. The other abandons the writer or makes it fail, and the file that stood at the path
 * before must survive. Both run the same steps for CSV and .xlsx, and use the long list to reach
 * the threaded path of the .xlsx writer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/table/Table.h"
#include "app/table/TableWriter.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/table/TableCells.h"

namespace idq {
namespace {

using testing::describe;
using testing::number;
using testing::text;

// The rows differ in length and one in the middle is empty, so a reader or writer that pads rows
// or skips empty ones fails the comparison.
const std::vector<std::vector<Cell>> kRows = {
    {text("姓名"), text("身份证号码")},
    {text("张三"), text("110101199003071233"), number(36, "36")},
    {},
    {text("李四")},
};

// Counts whatever lies directly in the folder, so a working file left beside the target shows up
// as a second entry.
std::size_t entryCount(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++count;
  }
  return count;
}

// A list long enough for the .xlsx writer to hand rows to a thread of its own.
std::vector<std::vector<Cell>> longList() {
  // The header row comes first, so the list has 5,001 rows.
  std::vector<std::vector<Cell>> rows = {kRows[0]};
  for (int i = 1; i <= 5000; ++i)
    rows.push_back({text("name " + std::to_string(i)), number(i, std::to_string(i))});
  return rows;
}

TEST(TableWriter, RowByRowReadsBackAsTheRowsGiven) {
  const kit::TemporaryFolder folder;
  struct Row {
    const char* name;
    TableFormat format;
    std::vector<std::vector<Cell>> rows;
    bool taken;
  };
  const Row rows[] = {
      {"csv", TableFormat::Csv, kRows, false},
      {"csv, rows taken", TableFormat::Csv, kRows, true},
      {"xlsx", TableFormat::Xlsx, kRows, false},
      {"xlsx, rows taken", TableFormat::Xlsx, kRows, true},
      {"xlsx, a long list taken", TableFormat::Xlsx, longList(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder.filePath(row.format == TableFormat::Csv ? "l.csv" : "l.xlsx");
    TableWriter writer(path, row.format);
    for (const auto& given : row.rows) {
      // The two branches reach add with an rvalue and with a const reference. The taken case moves
      // from a copy, because row.rows is still needed for the expected value below.
      if (row.taken) {
        std::vector<Cell> cells = given;
        ASSERT_TRUE(writer.add(std::move(cells)));
        // An empty vector shows that add took the cells instead of copying them.
        EXPECT_TRUE(cells.empty());
      } else {
        ASSERT_TRUE(writer.add(given));
      }
    }
    ASSERT_TRUE(writer.finish());
    // A writer can be finished once; a second call reports failure.
    EXPECT_FALSE(writer.finish());
    const TableRead read = readTableFile(path, "");
    ASSERT_EQ(read.fault, TableFault::None);
    // CSV reads every field back as text.
    const auto expected = row.format == TableFormat::Csv
                              ? testing::Described{{"T:姓名", "T:身份证号码"},
                                                   {"T:张三", "T:110101199003071233", "T:36"},
                                                   {},
                                                   {"T:李四"}}
                              : describe(row.rows);
    EXPECT_EQ(describe(read.table.rows), expected);
  }
}

TEST(TableWriter, UnfinishedOrFailedLeavesTheOldFile) {
  // An .xlsx sheet has 16,384 columns (A to XFD), so this row is one cell too wide.
  const std::vector<Cell> tooWide(16'385, text("x"));
  struct Row {
    const char* name;
    TableFormat format;
    std::vector<std::vector<Cell>> given;
    bool failRow;
  };
  const Row rows[] = {
      {"csv dropped unfinished", TableFormat::Csv, {kRows[0]}, false},
      {"xlsx dropped unfinished", TableFormat::Xlsx, {kRows[0]}, false},
      {"xlsx dropped unfinished, its rows on their thread", TableFormat::Xlsx, longList(), false},
      {"xlsx past the columns", TableFormat::Xlsx, {kRows[0]}, true},
      {"xlsx past the columns, its rows on their thread", TableFormat::Xlsx, longList(), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A new folder for each case keeps the entry count at the end independent of the other cases.
    const kit::TemporaryFolder folder;
    const std::string path = folder.filePath("list");
    std::ofstream(path) << "old";
    {
      // The inner scope destroys the writer before the checks, so they see the folder after its
      // destructor has run.
      TableWriter writer(path, row.format);
      for (const auto& given : row.given) ASSERT_TRUE(writer.add(given));
      if (row.failRow) {
        EXPECT_FALSE(writer.add(tooWide));
        // One refused row spoils the whole file: a row that would fit is refused afterwards, and
        // so is finish.
        EXPECT_FALSE(writer.add(kRows[1]));
        EXPECT_FALSE(writer.finish());
      }
    }
    EXPECT_EQ(kit::readFile(path), "old");
    EXPECT_EQ(entryCount(folder.path()), 1u);
  }
}

}  // namespace
}  // namespace idq
