#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/table/ColumnWidth.h"
#include "app/table/FileReplacement.h"
#include "app/table/Table.h"
#include "app/table/TableLimits.h"
#include "app/table/TableSink.h"
#include "app/table/TableWriter.h"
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

// The text as the format can hold it: well-formed UTF-8 of at most kMaxCellCharacters. Most
// texts are already, and are passed on as they are.
const char* cellString(const std::string& text, std::string& scratch) {
  if (text.size() <= kMaxCellCharacters && table::isWellFormedUtf8(text)) return text.c_str();
  scratch = table::wellFormedUtf8(text);
  scratch.resize(table::prefixLength(scratch, kMaxCellCharacters));
  return scratch.c_str();
}

// Rows go to the sheet as they come; the column widths, which need every text, are kept as
// they grow and set at the end, which the library takes in any order.
class XlsxSink final : public table::TableSink {
 public:
  explicit XlsxSink(const std::string& path) : file_(path) {
    if (!file_.isOpen()) return;
    workbook_ = std::make_unique<WorkbookWriter>(file_.temporaryPath());
    if (workbook_->get() != nullptr) sheet_ = workbook_add_worksheet(workbook_->get(), nullptr);
  }

  [[nodiscard]] bool isOpen() const { return sheet_ != nullptr; }

  bool add(const std::vector<Cell>& row) override {
    if (rows_ >= table::kMaxRows || row.size() > table::kMaxColumns) return false;
    const bool header = rows_ == 0;
    const auto r = static_cast<lxw_row_t>(rows_++);
    if (row.size() > widths_.size()) widths_.resize(row.size(), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      const Cell& cell = row[column];
      if (cell.kind == CellKind::Empty) continue;
      widen(column, cell);
      const auto c = static_cast<lxw_col_t>(column);
      lxw_error error = LXW_NO_ERROR;
      if (cell.kind == CellKind::Text && !cell.text.empty()) {
        error = worksheet_write_string(sheet_, r, c, cellString(cell.text, scratch_),
                                       workbook_->format({}, header));
      } else if (cell.kind == CellKind::Number && std::isfinite(cell.number)) {
        error = worksheet_write_number(sheet_, r, c, cell.number,
                                       workbook_->format(cell.format.code(), header));
      }
      if (error != LXW_NO_ERROR) return false;
    }
    return true;
  }

  bool finish() override {
    for (std::size_t column = 0; column < widths_.size(); ++column) {
      if (widths_[column] == 0) continue;
      const auto at = static_cast<lxw_col_t>(column);
      if (worksheet_set_column(sheet_, at, at, static_cast<double>(widths_[column]), nullptr) !=
          LXW_NO_ERROR)
        return false;
    }
    if (rows_ > 0) worksheet_freeze_panes(sheet_, 1, 0);
    return workbook_->close() && file_.commit();
  }

 private:
  // A column is as wide as its widest text and two more, a formatted number as its format.
  void widen(std::size_t column, const Cell& cell) {
    std::size_t width = table::displayWidth(cell.text);
    if (cell.kind == CellKind::Number && !cell.format.empty())
      width = std::max(width, table::displayWidth(cell.format.code()));
    widths_[column] = std::max(widths_[column], std::min(width + 2, kMaxColumnWidth));
  }

  table::FileReplacement file_;
  std::unique_ptr<WorkbookWriter> workbook_;
  lxw_worksheet* sheet_ = nullptr;
  std::size_t rows_ = 0;
  std::vector<std::size_t> widths_;
  std::string scratch_;
};

}  // namespace

std::unique_ptr<table::TableSink> table::xlsxSink(const std::string& path) {
  auto sink = std::make_unique<XlsxSink>(path);
  if (!sink->isOpen()) return nullptr;
  return sink;
}

bool writeXlsx(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  // Rows the sheet cannot hold are refused before anything is written.
  if (rows.size() > table::kMaxRows) return false;
  for (const std::vector<Cell>& row : rows) {
    if (row.size() > table::kMaxColumns) return false;
  }
  TableWriter writer(path, TableFormat::Xlsx);
  for (const std::vector<Cell>& row : rows) {
    if (!writer.add(row)) return false;
  }
  return writer.finish();
}

}  // namespace idq
