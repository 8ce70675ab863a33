/*
 * Reads one sheet of an .xls workbook through FreeXL into rows of cells. A file is opened by its
 * path; bytes are first written to a temporary file, as the library is given a path to open. Both
 * ways end in readOpen(), which lists the sheets, picks one, checks its size against the cell
 * limit and only then copies the cells. The handle must outlive readOpen(), and the active sheet
 * must be selected before its dimensions or cells are asked for.
 */
#include "app/table/XlsReader.h"

#include <freexl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "app/table/NumberCell.h"
#include "app/table/SheetChoice.h"
#include "app/table/TableLimits.h"

namespace idq::table {
namespace {

// The one owner of a FreeXL handle, which must be closed even when opening failed.
class XlsHandle {
 public:
  explicit XlsHandle(const std::string& path) {
    opened_ = freexl_open(path.c_str(), &handle_) == FREEXL_OK;
  }
  ~XlsHandle() {
    if (handle_ != nullptr) freexl_close(handle_);
  }
  XlsHandle(const XlsHandle&) = delete;
  XlsHandle& operator=(const XlsHandle&) = delete;

  // A handle may be set although opening failed, so both are checked.
  [[nodiscard]] bool isOpen() const { return opened_ && handle_ != nullptr; }
  [[nodiscard]] const void* get() const { return handle_; }

 private:
  const void* handle_ = nullptr;
  bool opened_ = false;
};

// The kind is set on a failure too, so the caller still learns which format was tried.
TableRead failed(TableFault fault) {
  TableRead read;
  read.kind = TableKind::Xls;
  read.fault = fault;
  return read;
}

Cell cellOf(const FreeXL_CellValue& value) {
  switch (value.type) {
    case FREEXL_CELL_INT:
      return numberCell(value.value.int_value, NumberFormat());
    case FREEXL_CELL_DOUBLE:
      return numberCell(value.value.double_value, NumberFormat());
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
      return textCell(value.value.text_value != nullptr ? value.value.text_value : "");
    // A cell with no value, or of a type not listed, becomes a default Cell.
    default:
      return {};
  }
}

TableRead readOpen(const XlsHandle& xls, const std::string& sheet) {
  if (!xls.isOpen()) return failed(TableFault::NotATable);
  unsigned int count = 0;
  if (freexl_get_info(xls.get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK || count == 0)
    return failed(TableFault::NotATable);
  std::vector<std::string> names;
  // The library takes a sheet index as an unsigned short, so the list ends at index 0xFFFF rather
  // than wrapping round to 0.
  for (unsigned int index = 0; index < count && index <= 0xFFFF; ++index) {
    const char* name = nullptr;
    freexl_get_worksheet_name(xls.get(), static_cast<unsigned short>(index), &name);
    // A sheet without a name still takes its place in the list, as the position chosen below is
    // used as the library's sheet index.
    names.emplace_back(name != nullptr ? name : "");
  }
  const int chosen = chooseSheet(names, sheet);
  if (chosen < 0) return failed(TableFault::NoSuchSheet);
  unsigned int rowCount = 0;
  unsigned short columnCount = 0;
  if (freexl_select_active_worksheet(xls.get(), static_cast<unsigned short>(chosen)) != FREEXL_OK ||
      freexl_worksheet_dimensions(xls.get(), &rowCount, &columnCount) != FREEXL_OK)
    return failed(TableFault::NotATable);
  // Each row counts as one more than its cells, so rows without columns are limited too: 1000 rows
  // of 9 columns count as 10000. The product is made in size_t, before anything is reserved.
  if (static_cast<std::size_t>(rowCount) * (columnCount + 1u) > kMaxCells)
    return failed(TableFault::TooLarge);

  TableRead read;
  read.kind = TableKind::Xls;
  read.table.sheet = names[static_cast<std::size_t>(chosen)];
  read.table.sheets = std::move(names);
  std::vector<std::vector<Cell>>& rows = read.table.rows;
  rows.reserve(rowCount);
  std::size_t usedRows = 0;
  for (unsigned int row = 0; row < rowCount; ++row) {
    std::vector<Cell>& cells = rows.emplace_back();
    for (unsigned short column = 0; column < columnCount; ++column) {
      FreeXL_CellValue value;
      if (freexl_get_cell_value(xls.get(), row, column, &value) != FREEXL_OK) continue;
      Cell cell = cellOf(value);
      if (cell.kind == CellKind::Empty) continue;
      // Columns come in rising order, so this only grows the row, and skipped columns are filled
      // with default cells: values in columns 0 and 3 give a row of four.
      cells.resize(column + 1u);
      cells[column] = std::move(cell);
    }
    // Blank rows between filled ones stay, so a row's index is its place in the sheet; those after
    // the last filled row are cut off below.
    if (!cells.empty()) usedRows = row + 1u;
  }
  rows.resize(usedRows);
  return read;
}

}  // namespace

TableRead readXlsFile(const std::string& path, const std::string& sheet) {
  const XlsHandle xls(path);
  return readOpen(xls, sheet);
}

TableRead readXlsBytes(std::string_view bytes, const std::string& sheet) {
  const char* folder = getenv("TMPDIR");
  // mkstemp writes the name it made over the X's, so `path` must be writable and afterwards names
  // the real file.
  std::string path =
      std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/idq-table-XXXXXX";
  // mkstemp makes the file 0600, so no one else reads the workbook meanwhile.
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) return failed(TableFault::CannotRead);
  bool written = true;
  for (std::string_view rest = bytes; written && !rest.empty();) {
    // write() may take only part of the bytes; the loop goes on with the rest, tries again after a
    // signal, and counts a result of 0 as failure so that it cannot spin.
    const ssize_t count = ::write(descriptor, rest.data(), rest.size());
    if (count < 0 && errno == EINTR) continue;
    written = count > 0;
    if (written) rest.remove_prefix(static_cast<std::size_t>(count));
  }
  // close() stands first so that the descriptor is closed even after a failed write; its own
  // failure counts as well.
  written = ::close(descriptor) == 0 && written;
  if (!written) {
    ::unlink(path.c_str());
    return failed(TableFault::CannotRead);
  }
  // The library reads the whole workbook while it opens it, so the name can go at once.
  const XlsHandle xls(path);
  ::unlink(path.c_str());
  return readOpen(xls, sheet);
}

}  // namespace idq::table
