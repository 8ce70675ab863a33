/*
 * Hands each row to the sink of the chosen format and keeps one lasting flag, failed_, set by a
 * null sink, a refused row or finish() itself, so that later calls return false without reaching
 * the sink.
 */
#include "app/table/TableWriter.h"

#include "app/table/SheetFormats.h"
#include "app/table/TableSink.h"

namespace idq {

TableWriter::TableWriter(const std::string& path, TableFormat format, Durability durability)
    : sink_(format == TableFormat::Csv ? table::csvSink(path, durability)
                                       : table::sheetFormats().xlsxSink(path, durability)),
      failed_(sink_ == nullptr) {}

// Defined here because the header only declares TableSink, and unique_ptr needs the whole type to
// delete it.
TableWriter::~TableWriter() = default;

bool TableWriter::add(const std::vector<Cell>& row) {
  if (!failed_ && !sink_->add(row)) failed_ = true;
  return !failed_;
}

bool TableWriter::add(std::vector<Cell>&& row) {
  if (!failed_ && !sink_->take(row)) failed_ = true;
  // After a failure take() is not called, so the row is emptied here as well.
  row.clear();
  return !failed_;
}

bool TableWriter::addCsv(std::string_view rows) {
  if (!failed_ && !sink_->addCsv(rows)) failed_ = true;
  return !failed_;
}

bool TableWriter::finish() {
  if (failed_) return false;
  // Finished once: a second call finds it failed.
  failed_ = true;
  return sink_->finish();
}

}  // namespace idq
