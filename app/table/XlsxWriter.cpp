#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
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

// Whether the format holds the text as it is: well-formed UTF-8 of at most kMaxCellCharacters,
// as most texts are.
bool fitsCell(const std::string& text) {
  return text.size() <= kMaxCellCharacters && table::isWellFormedUtf8(text);
}

std::string fittedText(const std::string& text) {
  std::string fitted = table::wellFormedUtf8(text);
  fitted.resize(table::prefixLength(fitted, kMaxCellCharacters));
  return fitted;
}

// Rows on their way to the thread that writes them, a batch at a time. At most kBatches are
// made, so the rows in flight stay bounded; an emptied batch comes back to be filled again
// with its rows' room kept, so a long list costs no allocation a row here.
struct RowBatch {
  std::vector<std::vector<Cell>> rows;
  std::size_t count = 0;
  // The sheet's row of rows[0].
  std::size_t first = 0;
};

class BatchQueue {
 public:
  static constexpr std::size_t kBatches = 8;
  static constexpr std::size_t kRows = 128;

  // Hands a filled batch over.
  void hand(RowBatch filled) {
    const std::lock_guard lock(mutex_);
    full_.push_back(std::move(filled));
    changed_.notify_all();
  }

  // Hands a filled batch over and gives back one to fill, waiting while all are in flight.
  RowBatch exchange(RowBatch filled) {
    hand(std::move(filled));
    std::unique_lock lock(mutex_);
    if (spare_.empty() && made_ < kBatches) {
      ++made_;
      return fresh();
    }
    changed_.wait(lock, [this] { return !spare_.empty(); });
    RowBatch batch = std::move(spare_.back());
    spare_.pop_back();
    return batch;
  }

  // No batch comes after those handed over.
  void close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }

  // The next filled batch, in order; false once the queue is closed and drained.
  bool next(RowBatch& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !full_.empty() || closed_; });
    if (full_.empty()) return false;
    batch = std::move(full_.front());
    full_.pop_front();
    return true;
  }

  void giveBack(RowBatch batch) {
    const std::lock_guard lock(mutex_);
    batch.count = 0;
    spare_.push_back(std::move(batch));
    changed_.notify_all();
  }

  static RowBatch fresh() {
    RowBatch batch;
    batch.rows.resize(kRows);
    return batch;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<RowBatch> full_;
  std::vector<RowBatch> spare_;
  std::size_t made_ = 1;
  bool closed_ = false;
};

// Rows go to the sheet as they come; the column widths, which need every text, are kept as
// they grow and set at the end, which the library takes in any order. libxlsxwriter's XML for
// a row costs more than the caller's making of it, so past the first rows the library is
// called on a thread of its own while the caller makes the next ones; the widths, the texts'
// fitting and the freeing of written rows stay on the caller's side, which has time to spare.
class XlsxSink final : public table::TableSink {
 public:
  static constexpr std::size_t kRowsBeforeThread = 2'000;

  XlsxSink(const std::string& path, Durability durability) : file_(path), durability_(durability) {
    if (!file_.isOpen()) return;
    workbook_ = std::make_unique<WorkbookWriter>(file_.temporaryPath());
    if (workbook_->get() != nullptr) sheet_ = workbook_add_worksheet(workbook_->get(), nullptr);
  }

  ~XlsxSink() override {
    // A sink dropped unfinished writes no more rows.
    failed_ = true;
    stopWriter();
  }

  [[nodiscard]] bool isOpen() const { return sheet_ != nullptr; }

  bool add(const std::vector<Cell>& row) override {
    std::vector<Cell> copy(row);
    return take(copy);
  }

  bool take(std::vector<Cell>& row) override {
    if (failed_ || rows_ >= table::kMaxRows || row.size() > table::kMaxColumns) return false;
    if (row.size() > widths_.size()) widths_.resize(row.size(), 0);
    for (std::size_t column = 0; column < row.size(); ++column) {
      Cell& cell = row[column];
      if (cell.kind == CellKind::Empty) continue;
      widen(column, cell);
      if (cell.kind == CellKind::Text && !fitsCell(cell.text)) cell.text = fittedText(cell.text);
    }
    if (rows_ == kRowsBeforeThread) startWriter();
    if (!writer_.joinable()) {
      const bool written = writeRow(row, rows_++);
      row.clear();
      return written;
    }
    if (filling_.count == 0) filling_.first = rows_;
    ++rows_;
    // The caller gets back the emptied room of a row written earlier.
    row.swap(filling_.rows[filling_.count++]);
    row.clear();
    if (filling_.count == filling_.rows.size()) {
      filling_ = queue_.exchange(std::move(filling_));
    }
    return !failed_;
  }

  bool finish() override {
    if (filling_.count > 0 && writer_.joinable()) queue_.hand(std::move(filling_));
    stopWriter();
    if (failed_) return false;
    for (std::size_t column = 0; column < widths_.size(); ++column) {
      if (widths_[column] == 0) continue;
      const auto at = static_cast<lxw_col_t>(column);
      if (worksheet_set_column(sheet_, at, at, static_cast<double>(widths_[column]), nullptr) !=
          LXW_NO_ERROR)
        return false;
    }
    if (rows_ > 0) worksheet_freeze_panes(sheet_, 1, 0);
    return workbook_->close() && file_.commit(durability_);
  }

 private:
  // The writer's thread: each batch written in order, its rows emptied and the batch given
  // back. After a failure the rest is only emptied.
  void writeBatches() {
    RowBatch batch;
    while (queue_.next(batch)) {
      // The rows are emptied by the caller's side as it takes their room again.
      for (std::size_t i = 0; i < batch.count; ++i) {
        if (!failed_ && !writeRow(batch.rows[i], batch.first + i)) failed_ = true;
      }
      queue_.giveBack(std::move(batch));
    }
  }

  // Past the first rows the library gets a thread of its own; for a short list, starting one
  // costs more than it saves.
  void startWriter() {
    filling_ = BatchQueue::fresh();
    try {
      writer_ = std::thread([this] { writeBatches(); });
    } catch (const std::system_error&) {
      // Without a thread the rows are written as they come.
    }
  }

  void stopWriter() {
    if (!writer_.joinable()) return;
    queue_.close();
    writer_.join();
  }

  // The row's cells given to the library, the first row bold; the texts already fit.
  bool writeRow(const std::vector<Cell>& row, std::size_t index) {
    const bool header = index == 0;
    const auto r = static_cast<lxw_row_t>(index);
    for (std::size_t column = 0; column < row.size(); ++column) {
      const Cell& cell = row[column];
      const auto c = static_cast<lxw_col_t>(column);
      lxw_error error = LXW_NO_ERROR;
      if (cell.kind == CellKind::Text && !cell.text.empty()) {
        error =
            worksheet_write_string(sheet_, r, c, cell.text.c_str(), workbook_->format({}, header));
      } else if (cell.kind == CellKind::Number && std::isfinite(cell.number)) {
        error = worksheet_write_number(sheet_, r, c, cell.number,
                                       workbook_->format(cell.format.code(), header));
      }
      if (error != LXW_NO_ERROR) return false;
    }
    return true;
  }

  // A column is as wide as its widest text and two more, a formatted number as its format.
  void widen(std::size_t column, const Cell& cell) {
    std::size_t width = table::displayWidth(cell.text);
    if (cell.kind == CellKind::Number && !cell.format.empty())
      width = std::max(width, table::displayWidth(cell.format.code()));
    widths_[column] = std::max(widths_[column], std::min(width + 2, kMaxColumnWidth));
  }

  table::FileReplacement file_;
  Durability durability_;
  std::unique_ptr<WorkbookWriter> workbook_;
  lxw_worksheet* sheet_ = nullptr;
  std::size_t rows_ = 0;
  std::vector<std::size_t> widths_;
  RowBatch filling_;
  BatchQueue queue_;
  // Set by either side: by the writer's thread on a failed write, by the caller when it drops
  // the sink.
  std::atomic<bool> failed_ = false;
  std::thread writer_;
};

}  // namespace

std::unique_ptr<table::TableSink> table::xlsxSink(const std::string& path, Durability durability) {
  auto sink = std::make_unique<XlsxSink>(path, durability);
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
