#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/Durability.h"
#include "app/table/Table.h"

namespace idq {

enum class TableFormat : std::uint8_t { Xlsx, Csv };

namespace table {
class TableSink;
}

// Writes a table to a file a row at a time, so a long list is never held whole: the file is
// the one writeXlsx or writeCsv makes of the same rows. It is written beside the target and
// renamed into place by finish(), flushed to disk first unless `durability` is Written; a writer
// dropped unfinished, or one that failed, leaves the target as it was.
class TableWriter {
 public:
  TableWriter(const std::string& path, TableFormat format,
              Durability durability = Durability::OnDisk);
  ~TableWriter();
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;

  // Writes the next row, the first one the header. False once anything has failed (past the
  // sheet's rows or columns too); later rows are then ignored.
  bool add(const std::vector<Cell>& row);
  // The same, taking the row's cells: `row` is left empty, with room for the next row.
  bool add(std::vector<Cell>&& row);
  // Writes the next rows made by appendCsvRow with ',' (the bytes add() would write of them).
  // False for an .xlsx writer, and once anything has failed.
  bool addCsv(std::string_view rows);
  // Puts the file in place. False when it or anything before it failed.
  [[nodiscard]] bool finish();

 private:
  std::unique_ptr<table::TableSink> sink_;
  bool failed_ = false;
};

}  // namespace idq
