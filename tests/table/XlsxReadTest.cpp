/*
 * Checks how an .xlsx package turns into rows of cells. The first test puts fragments of sheet,
 * shared string and style markup through xlsxBytes and readTableBytes, and compares the result in
 * the short notation of describe. The second calls the cell reference parser directly at the edges
 * of the grid. The last builds a package with unusual part names, to show that sheets and strings
 * are found by following relationships and not by fixed paths.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/table/Table.h"
#include "app/table/XlsxSheet.h"
#include "tests/table/TableCells.h"
#include "tests/table/ZipBytes.h"

namespace idq {
namespace {

using testing::describe;
using testing::Described;
using testing::xlsxBytes;

TEST(XlsxRead, CellsOfEachKind) {
  struct Row {
    const char* name;
    // Goes between the sheetData tags. Row and cell references decide the position: a lone C2 is
    // expected in the second row after two empty cells, with an empty first row before it. Without
    // references, a cell or row takes the place after the previous one.
    std::string sheet;
    // Cells with t="s" hold a zero-based index into these strings. Index 7 into a list of one
    // gives an empty cell, not a fault.
    std::string sharedStrings;
    // When this or sharedStrings is empty, xlsxBytes leaves that part out of the package, so such
    // cases also show that the part is optional.
    std::string styles;
    // T: marks text and N: a number, N~: a number that is not exact, and brackets hold a number
    // format. An empty string stands for a position without a value.
    Described rows;
  };
  // The s attribute of a cell counts from zero through cellXfs: 1 gives format 164, 2 gives 14, 3
  // gives 165 and 4 gives 49. The xf under cellStyleXfs must not be counted, or each index would
  // be off by one. GENERAL in capitals counts as no format.
  const std::string styles =
      "<numFmts count=\"2\"><numFmt numFmtId=\"164\" formatCode=\"yyyy-mm-dd\"/>"
      "<numFmt numFmtId=\"165\" formatCode=\"GENERAL\"/></numFmts>"
      "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
      "<cellXfs count=\"5\"><xf numFmtId=\"0\"/><xf numFmtId=\"164\"/><xf numFmtId=\"14\"/>"
      "<xf numFmtId=\"165\"/><xf numFmtId=\"49\"/></cellXfs>";
  // Two cases need tracing. In the escapes, _x000D_ becomes a carriage return, _x005F_ becomes an
  // underscore that leaves the x000D_ after it as plain text, and _x12_ stays because it lacks
  // four digits. In the numbers, 1.10101199003071E+017 carries 15 digits, so it expands to
  // 110101199003071000 and is marked as not exact, while the 15 digits written out in full are
  // exact.
  const Row rows[] = {
      {"shared strings: runs joined, phonetic runs left out",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c></row>",
       "<si><t>张三</t></si><si><r><t>李</t></r><r><rPr><b/></rPr><t xml:space=\"preserve\">四 "
       "</t></r><rPh sb=\"0\" eb=\"1\"><t>li</t></rPh></si>",
       "",
       {{"T:张三", "T:李四 "}}},
      {"shared string index out of range is empty",
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c><c r=\"B1\" t=\"s\"><v>0</v></c></row>",
       "<si><t>x</t></si>",
       "",
       {{"", "T:x"}}},
      {"inline string",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>abc</t></is></c></row>",
       "",
       "",
       {{"T:abc"}}},
      {"escapes of characters XML cannot hold",
       "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a_x000D_b_x005F_x000D_ _x12_</t></is></c>"
       "</row>",
       "",
       "",
       {{"T:a\rb_x000D_ _x12_"}}},
      {"formulas give their cached values",
       "<row r=\"1\"><c r=\"A1\" t=\"str\"><f>\"a\"&amp;\"b\"</f><v>ab</v></c><c "
       "r=\"B1\"><f>1+1</f>"
       "<v>2</v></c><c r=\"C1\"><f>NOW()</f></c></row>",
       "",
       "",
       {{"T:ab", "N:2"}}},
      {"booleans, errors and ISO dates are text",
       "<row r=\"1\"><c r=\"A1\" t=\"b\"><v>1</v></c><c r=\"B1\" t=\"b\"><v>0</v></c>"
       "<c r=\"C1\" t=\"e\"><v>#DIV/0!</v></c><c r=\"D1\" t=\"d\"><v>2024-01-05</v></c></row>",
       "",
       "",
       {{"T:TRUE", "T:FALSE", "T:#DIV/0!", "T:2024-01-05"}}},
      {"numbers: exact or not",
       "<row r=\"1\"><c r=\"A1\"><v>1.10101199003071E+017</v></c><c r=\"B1\" t=\"n\">"
       "<v>110101900307123</v></c><c r=\"C1\"><v>1.5</v></c><c r=\"D1\"><v>-0</v></c>"
       "<c r=\"E1\"><v>12abc</v></c></row>",
       "",
       "",
       {{"N~:110101199003071000", "N:110101900307123", "N:1.5", "N:0", "T:12abc"}}},
      {"cells placed by their references",
       "<row r=\"2\"><c r=\"C2\"><v>1</v></c></row><row r=\"4\"><c r=\"B4\"><v>2</v></c>"
       "<c r=\"A4\"><v>3</v></c></row>",
       "",
       "",
       {{}, {"", "", "N:1"}, {}, {"N:3", "N:2"}}},
      {"cells and rows without references follow the previous ones",
       "<row><c><v>1</v></c><c><v>2</v></c></row><row r=\"3\"><c "
       "r=\"B3\"><v>3</v></c><c><v>4</v></c>"
       "</row><row><c><v>5</v></c></row>",
       "",
       "",
       {{"N:1", "N:2"}, {}, {"", "N:3", "N:4"}, {"N:5"}}},
      {"cells without a value make no cells",
       "<row r=\"1\"><c r=\"A1\" s=\"1\"/><c r=\"B1\" t=\"inlineStr\"><is><t></t></is></c>"
       "<c r=\"C1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\" s=\"1\"/></row>",
       "",
       "",
       {{"", "", "N:1"}}},
      {"number formats from the cell styles",
       "<row r=\"1\"><c r=\"A1\" s=\"1\"><v>45296</v></c><c r=\"B1\" s=\"2\"><v>45296</v></c>"
       "<c r=\"C1\" s=\"0\"><v>7</v></c><c r=\"D1\" s=\"3\"><v>8</v></c><c r=\"E1\" "
       "s=\"4\"><v>9</v>"
       "</c><c r=\"F1\" s=\"9\"><v>10</v></c></row>",
       "",
       styles,
       {{"N:45296 [yyyy-mm-dd]", "N:45296 [yyyy-mm-dd]", "N:7", "N:8", "N:9 [@]", "N:10"}}},
      {"prefixed element names",
       "<x:row xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" r=\"1\">"
       "<x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>p</x:t></x:is></x:c></x:row>",
       "",
       "",
       {{"T:p"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const TableRead read = readTableBytes(xlsxBytes(row.sheet, row.sharedStrings, row.styles), "");
    EXPECT_EQ(read.fault, TableFault::None);
    EXPECT_EQ(read.kind, TableKind::Xlsx);
    // Expected rows end at the last row with a value: a row that holds only a styled, empty cell
    // adds nothing.
    EXPECT_EQ(describe(read.table.rows), row.rows);
    EXPECT_EQ(read.table.sheets, std::vector<std::string>{"Sheet1"});
    EXPECT_EQ(read.table.sheet, "Sheet1");
  }
}

// Column letters count in base 26 with A as 1, and the results are zero-based. AA is 26 + 1 = 27,
// so column 26; XFD is 24 * 676 + 6 * 26 + 4 = 16,384, so column 16383.
TEST(XlsxRead, CellReferences) {
  struct Row {
    const char* reference;
    bool valid;
    std::size_t row;
    std::size_t column;
  };
  // The refused references include the first column and row past the grid, row 0, lower case
  // letters, and letters after the digits.
  const Row rows[] = {
      {"A1", true, 0, 0},        {"Z9", true, 8, 25},
      {"AA10", true, 9, 26},     {"XFD1048576", true, 1048575, 16383},
      {"", false, 0, 0},         {"A", false, 0, 0},
      {"1", false, 0, 0},        {"A0", false, 0, 0},
      {"a1", false, 0, 0},       {"XFE1", false, 0, 0},
      {"A1048577", false, 0, 0}, {"AAAA1", false, 0, 0},
      {"A1B", false, 0, 0},      {"A-1", false, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reference);
    // No valid case expects 99, so an output that the parser leaves unset fails the comparison.
    std::size_t at = 99;
    std::size_t column = 99;
    EXPECT_EQ(table::parseCellReference(row.reference, at, column), row.valid);
    // After a refusal the outputs are not checked, so callers should not rely on them.
    if (row.valid) {
      EXPECT_EQ(at, row.row);
      EXPECT_EQ(column, row.column);
    }
  }
}

TEST(XlsxRead, WorkbookPartsFoundThroughRelationships) {
  const std::string ns =
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
  // The targets are written in three ways. "/xl/data/../cells.xml" starts at the package root and
  // resolves to xl/cells.xml, "strings/Table.XML" is relative to xl and matches its part despite
  // the letter case, and the chart's target has no part in the archive at all. The ids do not
  // follow the order of the sheets, so matching by position would fail.
  const std::string bytes = testing::zipBytes({
      {"xl/workbook.xml",
       "<workbook " + ns +
           "><sheets><sheet name=\"图表\" sheetId=\"3\" r:id=\"rId9\"/>"
           "<sheet name=\"数据\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId7\" Type=\"" +
           type +
           "worksheet\" Target=\"/xl/data/../cells.xml\"/>"
           "<Relationship Id=\"rId9\" Type=\"" +
           type +
           "chartsheet\" Target=\"chartsheets/a.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           type +
           "sharedStrings\" Target=\"strings/Table.XML\"/>"
           "</Relationships>"},
      {"xl/cells.xml",
       "<worksheet " + ns +
           "><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row></sheetData>"
           "</worksheet>"},
      {"xl/strings/table.xml", "<sst " + ns + "><si><t>找到</t></si></sst>"},
  });
  const TableRead data = readTableBytes(bytes, "数据");
  EXPECT_EQ(data.fault, TableFault::None);
  EXPECT_EQ(describe(data.table.rows), (Described{{"T:找到"}}));
  // Names come in the order of the workbook, not by sheetId or relationship id, and the chart
  // sheet is listed too.
  EXPECT_EQ(data.table.sheets, (std::vector<std::string>{"图表", "数据"}));

  // A chart sheet holds no cells.
  const TableRead chart = readTableBytes(bytes, "");
  EXPECT_EQ(chart.fault, TableFault::None);
  // An empty sheet name selects the first sheet of the workbook, even when that is a chart.
  EXPECT_EQ(chart.table.sheet, "图表");
  EXPECT_TRUE(chart.table.rows.empty());
}

}  // namespace
}  // namespace idq
