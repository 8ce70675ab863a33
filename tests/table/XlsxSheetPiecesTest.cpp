/*
 * Checks the splitting of a large sheet into pieces that can be parsed apart. The first test asks
 * findSheetPieces where it would cut small sheets, and expects no cuts when the markup could make
 * a plain search for row tags misleading. The second reads sheets of 60,000 rows through
 * readTableBytes and compares them with the rows a single pass would give, including rows that
 * appear twice and faults near the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/table/Table.h"
#include "app/table/XlsxSheetPieces.h"
#include "tests/table/TableCells.h"
#include "tests/table/ZipBytes.h"

namespace idq {
namespace {

using testing::describe;
using testing::Described;

// The third row is where two halves would be cut, so replacing it puts the markup under test right
// at the cut.
std::string fourRows(const std::string& third = "<row r=\"3\"><c r=\"A3\"><v>3</v></c></row>") {
  return "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>" +
         third + "<row r=\"4\"><c r=\"A4\"><v>4</v></c></row>";
}

// The declaration can be replaced to test a missing one, a byte order mark or another encoding.
std::string sheet(const std::string& rows, const std::string& declaration =
                                               "<?xml version=\"1.0\" "
                                               "encoding=\"UTF-8\"?>") {
  return declaration + "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
}

TEST(XlsxSheetPieces, CutOnlyAtNumberedRowsOfPlainMarkup) {
  struct Row {
    const char* name;
    std::string xml;
    std::size_t count;
    // The zero-based row that starts each piece after the first, so a sheet cut into four lists
    // three. Empty means that the sheet stays whole.
    std::vector<std::size_t> firstRows;
  };
  // With four rows and two pieces the cut falls before r="3", which is index 2. When that row has
  // no number, the cut moves on to r="4", index 3. Comments, CDATA, processing instructions, a
  // document type, another encoding or a second "sheetData" rule out cuts altogether, since text
  // there could look like a row tag or hide one.
  const Row rows[] = {
      {"one piece asked", sheet(fourRows()), 1, {}},
      {"halves", sheet(fourRows()), 2, {2}},
      {"quarters", sheet(fourRows()), 4, {1, 2, 3}},
      {"no declaration", sheet(fourRows(), ""), 2, {2}},
      {"byte order mark", sheet(fourRows(), "\xEF\xBB\xBF"), 2, {2}},
      {"prefixed names",
       "<x:worksheet><x:sheetData><x:row r=\"1\"/><x:row r=\"2\"/><x:row r=\"3\"/><x:row r=\"4\"/>"
       "</x:sheetData></x:worksheet>",
       2,
       {2}},
      {"a row that names no number is no cut",
       sheet(fourRows("<row spans=\"1:1\"><c r=\"A3\"><v>3</v></c></row>")),
       2,
       {3}},
      {"other attributes first", sheet(fourRows("<row spans=\"1:1\" r=\"3\"/>")), 2, {2}},
      {"a comment", sheet(fourRows("<!-- <row r=\"3\"> -->")), 2, {}},
      {"a CDATA section",
       sheet(fourRows("<row r=\"3\"><c r=\"A3\" t=\"str\"><v><![CDATA[x]]></v></c></row>")),
       2,
       {}},
      {"a processing instruction", sheet(fourRows("<?x y?>")), 2, {}},
      {"a document type", "<!DOCTYPE w>" + sheet(fourRows(), ""), 2, {}},
      {"another encoding", sheet(fourRows(), "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"), 2, {}},
      {"the word in a cell",
       sheet(fourRows(
           "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>sheetData</t></is></c></row>")),
       2,
       {}},
      {"an empty sheetData", "<worksheet><sheetData/></worksheet>", 2, {}},
      {"no sheetData", "<worksheet></worksheet>", 2, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const table::SheetPieces pieces = table::findSheetPieces(row.xml, row.count);
    EXPECT_EQ(pieces.firstRows, row.firstRows);
    ASSERT_EQ(pieces.starts.size(), pieces.firstRows.size());
    // A start must be the first character of a tag, or the piece would begin in the middle of
    // markup.
    for (const std::size_t start : pieces.starts) {
      EXPECT_EQ(row.xml[start], '<');
      EXPECT_LT(start, pieces.end);
    }
    if (!pieces.starts.empty()) {
      // The end is the offset of the closing sheetData tag, so the last piece stops before it.
      EXPECT_EQ(row.xml.compare(pieces.end, 2, "</"), 0);
    }
  }
}

// A sheet long enough to be read in pieces: `count` rows of a name and a number, the names
// padded so that the sheet passes some megabytes, with `before` and `after` around them.
struct LongSheet {
  std::string xml;
  // The rows in the notation of describe, for the numbered rows alone. What the markup before and
  // after them changes is applied by the caller.
  Described rows;
};

LongSheet longSheet(int count, const std::string& before, const std::string& after) {
  LongSheet sheet;
  sheet.xml = before;
  const std::string padding(80, 'x');
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    sheet.xml += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n +
                 "\" t=\"inlineStr\"><is><t>name " + n + padding + "</t></is></c><c r=\"B" + n +
                 "\"><v>" + n + "</v></c></row>\n";
    sheet.rows.push_back({"T:name " + n + padding, "N:" + n});
  }
  sheet.xml += after;
  return sheet;
}

TEST(XlsxSheetPieces, ALongSheetReadsAsOneParseReadsIt) {
  // A row takes roughly 200 bytes, so the sheet comes to about 12 MB.
  constexpr int kCount = 60'000;
  struct Row {
    const char* name;
    std::string before;
    std::string after;
    TableFault fault;
    // Changes to the rows of longSheet.
    std::vector<std::pair<std::size_t, std::vector<std::string>>> changed;
  };
  // Row 7500 lies in the first part of the sheet and row 59990 close to its end, so repeating them
  // makes distant places touch the same row.
  const std::string early = std::to_string(kCount / 8);
  const std::string late = std::to_string(kCount - 10);
  // Rows with the same number merge by cell: D59990 read first keeps its place when A and B arrive
  // later, and a second A7500 replaces the first while B7500 stays. A row 60002 leaves 60001 as an
  // empty row between.
  const Row rows[] = {
      {"rows in order", "", "", TableFault::None, {}},
      {"a row first that a later piece has too",
       "<row r=\"" + late + "\"><c r=\"D" + late + "\"><v>7</v></c></row>",
       "",
       TableFault::None,
       {{kCount - 11, {"T:name " + late + std::string(80, 'x'), "N:" + late, "", "N:7"}}}},
      {"a row again at the end, before the first piece's",
       "",
       "<row r=\"1\"><c r=\"C1\" t=\"inlineStr\"><is><t>again</t></is></c></row>",
       TableFault::None,
       {{0, {"T:name 1" + std::string(80, 'x'), "N:1", "T:again"}}}},
      {"a row past the last, then one in the first piece's",
       "",
       "<row r=\"" + std::to_string(kCount + 2) + "\"><c r=\"B" + std::to_string(kCount + 2) +
           "\"><v>5</v></c></row><row r=\"" + early + "\"><c r=\"A" + early +
           "\"><v>7</v></c></row>",
       TableFault::None,
       {{kCount / 8 - 1, {"N:7", "N:" + early}}, {kCount, {}}, {kCount + 1, {"", "N:5"}}}},
      {"malformed at the end", "", "<row r=\"1\"><c>", TableFault::NotATable, {}},
      {"a cell past the grid at the end",
       "",
       "<row r=\"9\"><c r=\"XFE9\"><v>1</v></c></row>",
       TableFault::NotATable,
       {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    LongSheet sheet = longSheet(kCount, row.before, row.after);
    for (const auto& [at, cells] : row.changed) {
      // resize fills the gap with empty rows, as the reader is expected to do.
      if (sheet.rows.size() <= at) sheet.rows.resize(at + 1);
      sheet.rows[at] = cells;
    }
    const TableRead read = readTableBytes(testing::xlsxBytes(sheet.xml), "");
    EXPECT_EQ(read.fault, row.fault);
    if (row.fault == TableFault::None) {
      // Comparing inside EXPECT_TRUE keeps a mismatch from printing both lists of 60,000 rows.
      EXPECT_TRUE(describe(read.table.rows) == sheet.rows);
    } else {
      // A fault in the last rows must also discard what was read correctly before it.
      EXPECT_TRUE(read.table.rows.empty());
    }
  }
}

}  // namespace
}  // namespace idq
