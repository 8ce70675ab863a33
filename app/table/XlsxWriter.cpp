#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/table/ColumnWidth.h"
#include "app/table/FileReplacement.h"
#include "app/table/Table.h"
#include "app/table/TableLimits.h"
#include "app/table/TextDecoding.h"

namespace idq {
namespace {

// The longest text a cell holds, in characters.
constexpr std::size_t kMaxCellCharacters = 32'767;
constexpr std::size_t kMaxColumnWidth = 80;

// The one owner of a workbook being written; closing it writes the file.
class WorkbookWriter {
 public:
  explicit WorkbookWriter(const std::string& path) {
    lxw_workbook_options options{};
    // Rows go to disk as they are written, and strings are written inline.
    options.constant_memory = LXW_TRUE;
    workbook_ = workbook_new_opt(path.c_str(), &options);
  }
  ~WorkbookWriter() {
    if (workbook_ != nullptr) workbook_close(workbook_);
  }
  WorkbookWriter(const WorkbookWriter&) = delete;
  WorkbookWriter& operator=(const WorkbookWriter&) = delete;

  [[nodiscard]] lxw_workbook* get() const { return workbook_; }
  [[nodiscard]] bool close() {
    const lxw_error error = workbook_close(std::exchange(workbook_, nullptr));
    return error == LXW_NO_ERROR;
  }

  // The format for a number-format code (empty for General), bold or not, made once.
  lxw_format* format(const std::string& code, bool bold) {
    if (code.empty() && !bold) return nullptr;
    lxw_format*& format = formats_[{code, bold}];
    if (format == nullptr) {
      format = workbook_add_format(workbook_);
      if (format != nullptr && bold) format_set_bold(format);
      if (format != nullptr && !code.empty()) format_set_num_format(format, code.c_str());
    }
    return format;
  }

 private:
  lxw_workbook* workbook_ = nullptr;
  std::map<std::pair<std::string, bool>, lxw_format*> formats_;
};

// The width of each column, in characters: its widest text and two more, a formatted number
// as wide as its format.
std::vector<std::size_t> columnWidths(const std::vector<std::vector<Cell>>& rows) {
  std::vector<std::size_t> widths;
  for (const std::vector<Cell>& row : rows) {
    if (row.size() > widths.size()) widths.resize(row.size(), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      const Cell& cell = row[column];
      if (cell.kind == CellKind::Empty) continue;
      std::size_t width = table::displayWidth(cell.text);
      if (cell.kind == CellKind::Number && !cell.format.empty())
        width = std::max(width, table::displayWidth(cell.format));
      widths[column] = std::max(widths[column], std::min(width + 2, kMaxColumnWidth));
    }
  }
  return widths;
}

// The text as the format can hold it: well-formed UTF-8 of at most kMaxCellCharacters. Most
// texts are already, and are passed on as they are.
const char* cellString(const std::string& text, std::string& scratch) {
  if (text.size() <= kMaxCellCharacters && table::isWellFormedUtf8(text)) return text.c_str();
  scratch = table::wellFormedUtf8(text);
  scratch.resize(table::prefixLength(scratch, kMaxCellCharacters));
  return scratch.c_str();
}

bool writeRows(WorkbookWriter& workbook, lxw_worksheet* sheet,
               const std::vector<std::vector<Cell>>& rows) {
  const std::vector<std::size_t> widths = columnWidths(rows);
  for (std::size_t column = 0; column < widths.size(); ++column) {
    if (widths[column] == 0) continue;
    const auto at = static_cast<lxw_col_t>(column);
    if (worksheet_set_column(sheet, at, at, static_cast<double>(widths[column]), nullptr) !=
        LXW_NO_ERROR)
      return false;
  }
  if (!rows.empty()) worksheet_freeze_panes(sheet, 1, 0);

  std::string scratch;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const bool header = row == 0;
    for (std::size_t column = 0; column < rows[row].size(); ++column) {
      const Cell& cell = rows[row][column];
      const auto r = static_cast<lxw_row_t>(row);
      const auto c = static_cast<lxw_col_t>(column);
      lxw_error error = LXW_NO_ERROR;
      if (cell.kind == CellKind::Text && !cell.text.empty()) {
        error = worksheet_write_string(sheet, r, c, cellString(cell.text, scratch),
                                       workbook.format({}, header));
      } else if (cell.kind == CellKind::Number && std::isfinite(cell.number)) {
        error =
            worksheet_write_number(sheet, r, c, cell.number, workbook.format(cell.format, header));
      }
      if (error != LXW_NO_ERROR) return false;
    }
  }
  return true;
}

}  // namespace

bool writeXlsx(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  if (rows.size() > table::kMaxRows) return false;
  for (const std::vector<Cell>& row : rows) {
    if (row.size() > table::kMaxColumns) return false;
  }
  table::FileReplacement file(path);
  if (!file.isOpen()) return false;
  WorkbookWriter workbook(file.temporaryPath());
  if (workbook.get() == nullptr) return false;
  lxw_worksheet* sheet = workbook_add_worksheet(workbook.get(), nullptr);
  if (sheet == nullptr || !writeRows(workbook, sheet, rows)) return false;
  return workbook.close() && file.commit();
}

}  // namespace idq
