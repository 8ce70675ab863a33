/*
 * Feeds damaged, oversized and misleading workbooks to readTableBytes and checks that each is
 * refused with the expected fault. The inputs are built in memory with zipBytes, apart from one
 * cut from a workbook on disk, so a case can break one part of the package and leave the rest well
 * formed. The checks are the same for each case: the kind is still recognised, the fault matches,
 * and no rows or sheet names come back.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/table/Table.h"
#include "tests/kit/ChildProcess.h"
#include "tests/table/ZipBytes.h"

namespace idq {
namespace {

using testing::zipBytes;

// Wraps one sheet part in the smallest package that leads to it: the workbook names rId1 and the
// relationships map rId1 to the sheet. A declaredSize of 0 lets the archive state the true size.
std::string workbookWithSheet(const std::string& sheetPart, std::uint32_t declaredSize = 0) {
  return zipBytes({
      {"xl/workbook.xml",
       "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
       "<sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/"
       "officeDocument/2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "</Relationships>"},
      {"xl/worksheets/sheet1.xml", sheetPart, declaredSize},
  });
}

std::string cellsPastTheLimit() {
  // Each row reaches the last column, so every row takes 16,384 cells.
  std::string rows;
  // 400 rows of 16,384 cells make 6,553,600 cells, although the markup holds one cell a row. The
  // limit therefore has to count the width of rows, not the cells written.
  for (int row = 1; row <= 400; ++row)
    rows += "<row r=\"" + std::to_string(row) + "\"><c r=\"XFD" + std::to_string(row) +
            "\"><v>1</v></c></row>";
  return "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

TEST(XlsxHostile, RefusedWithTheRightFault) {
  struct Row {
    const char* name;
    std::string bytes;
    TableKind kind;
    TableFault fault;
  };
  // The end of a zip holds its directory, so the first half of this workbook has local entries but
  // no directory.
  const std::string good = kit::readFile(IDQ_TABLE_FIXTURES "/people.xlsx");
  // Each level repeats the one below ten times: a is 10 characters, b is 100 and c is 1,000. Even
  // this modest growth has to be refused.
  const std::string laughs =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\">"
      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
      "]><worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&c;</t></is></c>"
      "</row></sheetData></worksheet>";
  // The entity names a local file. A refusal of the whole sheet means nothing from that file can
  // reach a cell.
  const std::string outside =
      "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
      "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>&e;</t></is></c>"
      "</row></sheetData></worksheet>";
  // The grid cases lie one step outside the limits: XFE follows the last column XFD, and row
  // 1048577 follows 1048576. The huge size is only declared; the sheet itself has 12 bytes, so
  // TooLarge must come from the archive's own figure.
  const Row rows[] = {
      {"zip signature, then no zip", std::string("PK\x03\x04", 4) + std::string(200, 'x'),
       TableKind::Xlsx, TableFault::NotATable},
      {"truncated workbook", good.substr(0, good.size() / 2), TableKind::Xlsx,
       TableFault::NotATable},
      {"zip without a workbook", zipBytes({{"word/document.xml", "<document/>"}}), TableKind::Xlsx,
       TableFault::NotATable},
      {"workbook without sheets", zipBytes({{"xl/workbook.xml", "<workbook/>"}}), TableKind::Xlsx,
       TableFault::NotATable},
      {"sheet part missing",
       zipBytes({{"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\"/></sheets></workbook>"}}),
       TableKind::Xlsx, TableFault::NotATable},
      {"malformed sheet", workbookWithSheet("<worksheet><sheetData><row>"), TableKind::Xlsx,
       TableFault::NotATable},
      {"huge declared size", workbookWithSheet("<worksheet/>", 0xFFFFFFF0u), TableKind::Xlsx,
       TableFault::TooLarge},
      {"entities that multiply", workbookWithSheet(laughs), TableKind::Xlsx, TableFault::NotATable},
      {"entity from outside", workbookWithSheet(outside), TableKind::Xlsx, TableFault::NotATable},
      {"cell past the grid",
       workbookWithSheet("<worksheet><sheetData><row r=\"1\"><c r=\"XFE1\"><v>1</v></c></row>"
                         "</sheetData></worksheet>"),
       TableKind::Xlsx, TableFault::NotATable},
      {"row past the grid",
       workbookWithSheet("<worksheet><sheetData><row r=\"1048577\"><c><v>1</v></c></row>"
                         "</sheetData></worksheet>"),
       TableKind::Xlsx, TableFault::NotATable},
      {"cells past the limit", workbookWithSheet(cellsPastTheLimit()), TableKind::Xlsx,
       TableFault::TooLarge},
      {"compound document signature, then no workbook",
       std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(1024, '\0'), TableKind::Xls,
       TableFault::NotATable},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TableRead read = readTableBytes(row.bytes, "");
    // The kind is expected even on failure, so it has to be set apart from the success of the
    // parse.
    EXPECT_EQ(read.kind, row.kind);
    EXPECT_EQ(read.fault, row.fault);
    // Nothing partial may come back, even when the fault appears after some rows were read.
    EXPECT_TRUE(read.table.rows.empty());
    EXPECT_TRUE(read.table.sheets.empty());
  }
}

}  // namespace
}  // namespace idq
