#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/NumberFormat.h"

// A table as plain values: rows of cells read from a text file (CSV or tab-separated), an
// .xlsx or an .xls workbook, and written back as .xlsx or CSV. Texts are UTF-8 here.
namespace idq {

enum class CellKind : std::uint8_t { Empty, Text, Number };

// 48 bytes: a long list holds millions.
struct Cell {
  CellKind kind = CellKind::Empty;
  // False for a Number the file cannot hold exactly: an integer above 2^53, such as an 18-digit
  // card number stored as a number (1.10101199003071E+17, text "110101199003071000").
  bool exact = true;
  // A Number's number format when it is not General (a date: "yyyy-mm-dd").
  NumberFormat format;
  double number = 0;
  // UTF-8. For a Number: its shortest exact decimal form ("110101199003071" for
  // 1.10101199003071E14), without an exponent from 1E-7 up to 1E21.
  std::string text;
};
static_assert(sizeof(Cell) <= 48);

struct Table {
  // Rows as the file has them, ragged allowed; a blank line or a missing row is a row of no
  // cells, and a gap between cells is filled with Empty cells.
  std::vector<std::vector<Cell>> rows;
  // The sheet names of a workbook in their order; empty for text.
  std::vector<std::string> sheets;
  // The name of the sheet read; empty for text.
  std::string sheet;
};

enum class TableKind : std::uint8_t { Text, Xlsx, Xls };
enum class TableFault : std::uint8_t { None, CannotRead, NotATable, NoSuchSheet, TooLarge };

// A text table read but not split into cells, for a caller that takes its records one at a
// time (CsvRecords): the text as UTF-8 (what follows `start` in `bytes`), and the separator its
// first lines show.
struct TableText {
  std::string bytes;
  std::size_t start = 0;
  char separator = '\0';

  [[nodiscard]] std::string_view utf8() const { return std::string_view(bytes).substr(start); }
};

// Whether a text table is split into the table's cells, or kept as its text.
enum class TextCells : std::uint8_t { Split, Kept };

// On a fault the table is empty and `kind` says what the content looked like. A text table read
// with TextCells::Kept is in `text`, its table empty, and the cell limit is left to CsvRecords.
struct TableRead {
  Table table;
  TableText text;
  TableKind kind = TableKind::Text;
  TableFault fault = TableFault::None;
};

// Reads a table from a file. The kind comes from the content, not the name: a zip holding
// xl/workbook.xml is .xlsx, an OLE compound document is .xls, anything else is text (UTF-8 with
// or without BOM, UTF-16 with BOM, else GBK). `sheet`: empty for the first, a name, or "N"
// counting from 1 (a sheet's own name wins); text has one sheet, "" or "1". Text cells are all
// Text (an empty field is Empty). Input above 256 MiB, or a table above five million cells
// (each row counted as one more), is TooLarge.
[[nodiscard]] TableRead readTableFile(const std::string& path, const std::string& sheet,
                                      TextCells textCells = TextCells::Split);
// The same for bytes in memory (standard input, a paste).
[[nodiscard]] TableRead readTableBytes(std::string bytes, const std::string& sheet,
                                       TextCells textCells = TextCells::Split);

// Writes rows to path as .xlsx, one sheet, the first row bold and frozen, column widths from the
// texts. A Text cell is always written as a string (longer ones cut at 32,767 characters, the
// format's limit); a Number as a number with its format. False on any failure, past 1,048,576
// rows or 16,384 columns too; the file is written beside the target and renamed into place, so
// nothing half-written is left.
[[nodiscard]] bool writeXlsx(const std::string& path, const std::vector<std::vector<Cell>>& rows);
// Writes rows to path as CSV: a UTF-8 byte order mark, then csvText(rows, ','). Same promise.
[[nodiscard]] bool writeCsv(const std::string& path, const std::vector<std::vector<Cell>>& rows);
// The rows as CSV with CRLF line ends and RFC 4180 quoting, without a byte order mark; a
// field is quoted when it holds the separator, a quote, CR or LF, or starts or ends with a
// space or tab. `separator` is ',' or '\t' (tab-separated, for a copy to the clipboard).
[[nodiscard]] std::string csvText(const std::vector<std::vector<Cell>>& rows, char separator);
// One row as csvText writes it, put at the end of `out`.
void appendCsvRow(std::string& out, const std::vector<Cell>& row, char separator);
// The same for a row given as its cells' texts, an empty text standing for an Empty cell.
void appendCsvRow(std::string& out, const std::vector<std::string_view>& row, char separator);

}  // namespace idq
