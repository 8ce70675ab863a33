/*
 * Reads the same list of people from workbook and text fixtures and checks what each format keeps
 * of it. The three expected tables differ where a format loses something, mostly in the column of
 * card numbers. One test sends each file through both entry points, by path and by bytes; the
 * other picks sheets by name or number.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/table/Table.h"
#include "tests/kit/ChildProcess.h"
#include "tests/table/TableCells.h"

namespace idq {
namespace {

using testing::describe;
using testing::Described;

// IDQ_TABLE_FIXTURES has to be a string literal, since it is joined to "/" at compile time.
std::string fixture(const std::string& name) { return std::string(IDQ_TABLE_FIXTURES "/") + name; }

// The first sheet of people.fods as each format holds it: LibreOffice writes the 18-digit
// number with 15 significant digits in .xlsx and the text files, and as the full double in
// .xls. FreeXL gives no value for a formula with a text result.
const Described kWorkbookPeople = {
    {"T:姓名", "T:身份证号码", "T:电话"},
    {"T:张三", "T:11010519491231002X", "T:13800138000"},
    {"T:李四", "N~:110101199003071000", "N:13912345678"},
    {"T:王五", "N:110101900307123", "T:010-62345678"},
    {"T:赵六", "T:440301199003074511", "T:13600000000"},
    {"T:钱七", "T:310115198506212027"},
};
// The full double gives 110101199003071230. Doubles of this size are 16 apart, so the last digits
// cannot be relied on here either.
const Described kXlsPeople = {
    {"T:姓名", "T:身份证号码", "T:电话"},
    {"T:张三", "T:11010519491231002X", "T:13800138000"},
    {"T:李四", "N~:110101199003071230", "N:13912345678"},
    {"T:王五", "N:110101900307123", "T:010-62345678"},
    {"T:赵六", "", "T:13600000000"},
    {"T:钱七", "T:310115198506212027"},
};
// Here the rounded number is the text 1.10101199003071E+017. The last row has a third, empty cell
// because its separator is in the file, whereas the workbook row ends at its last filled cell.
const Described kTextPeople = {
    {"T:姓名", "T:身份证号码", "T:电话"},
    {"T:张三", "T:11010519491231002X", "T:13800138000"},
    {"T:李四", "T:1.10101199003071E+017", "T:13912345678"},
    {"T:王五", "T:110101900307123", "T:010-62345678"},
    {"T:赵六", "T:440301199003074511", "T:13600000000"},
    {"T:钱七", "T:310115198506212027", ""},
};

TEST(FixtureRead, EachFormatReadsTheSameList) {
  struct Row {
    const char* file;
    TableKind kind;
    const Described& rows;
  };
  const std::vector<std::string> sheets = {"名单", "备注"};
  const Row rows[] = {
      {"people.xlsx", TableKind::Xlsx, kWorkbookPeople},
      {"people.xls", TableKind::Xls, kXlsPeople},
      {"people-gbk.csv", TableKind::Text, kTextPeople},
      {"people-utf8-bom.csv", TableKind::Text, kTextPeople},
      {"people-utf16.txt", TableKind::Text, kTextPeople},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    const bool workbook = row.kind != TableKind::Text;
    const TableRead fromFile = readTableFile(fixture(row.file), "");
    const TableRead fromBytes = readTableBytes(kit::readFile(fixture(row.file)), "");
    // Both ways in must agree on every point, including the kind, which has to come from the
    // content because the bytes bring no file name.
    for (const TableRead* read : {&fromFile, &fromBytes}) {
      EXPECT_EQ(read->fault, TableFault::None);
      EXPECT_EQ(read->kind, row.kind);
      EXPECT_EQ(describe(read->table.rows), row.rows);
      EXPECT_EQ(read->table.sheets, workbook ? sheets : std::vector<std::string>());
      EXPECT_EQ(read->table.sheet, workbook ? "名单" : "");
    }
  }
}

TEST(FixtureRead, SheetByNameOrNumber) {
  struct Row {
    const char* file;
    const char* sheet;
    TableFault fault;
    Described rows;
  };
  // Numbers count from 1, so 0 and 3 miss in a workbook of two sheets. A name must match whole: 备
  // does not find 备注. The date cell is the number 45296 with its format in .xlsx, but arrives from
  // .xls as the finished text 2024-01-05.
  const Row rows[] = {
      {"people.xlsx",
       "备注",
       TableFault::None,
       {{"T:日期", "T:说明"}, {"N:45296 [yyyy\\-mm\\-dd]", "T:第二张表"}}},
      {"people.xlsx",
       "2",
       TableFault::None,
       {{"T:日期", "T:说明"}, {"N:45296 [yyyy\\-mm\\-dd]", "T:第二张表"}}},
      {"people.xlsx", "1", TableFault::None, kWorkbookPeople},
      {"people.xlsx", "名单", TableFault::None, kWorkbookPeople},
      {"people.xlsx", "3", TableFault::NoSuchSheet, {}},
      {"people.xlsx", "0", TableFault::NoSuchSheet, {}},
      {"people.xlsx", "Sheet1", TableFault::NoSuchSheet, {}},
      {"people.xls",
       "备注",
       TableFault::None,
       {{"T:日期", "T:说明"}, {"T:2024-01-05", "T:第二张表"}}},
      {"people.xls", "2", TableFault::None, {{"T:日期", "T:说明"}, {"T:2024-01-05", "T:第二张表"}}},
      {"people.xls", "名单", TableFault::None, kXlsPeople},
      {"people.xls", "3", TableFault::NoSuchSheet, {}},
      {"people.xls", "备", TableFault::NoSuchSheet, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.file) + " " + row.sheet);
    const TableRead read = readTableFile(fixture(row.file), row.sheet);
    EXPECT_EQ(read.fault, row.fault);
    EXPECT_EQ(describe(read.table.rows), row.rows);
    if (row.fault == TableFault::None) {
      EXPECT_TRUE(read.table.sheet == "名单" || read.table.sheet == "备注");
      // The expected name follows from the expected rows: a people table means 名单, anything else
      // 备注. A new case with other rows of the first sheet would need this changed.
      EXPECT_EQ(read.table.sheet,
                row.rows == kWorkbookPeople || row.rows == kXlsPeople ? "名单" : "备注");
    }
  }
}

}  // namespace
}  // namespace idq
