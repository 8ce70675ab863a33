#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/Durability.h"
#include "app/table/Table.h"

namespace idq::table {

// One format's writer behind TableWriter.
class TableSink {
 public:
  virtual ~TableSink() = default;
  // False on any failure.
  virtual bool add(const std::vector<Cell>& row) = 0;
  // The same for a row whose cells the sink may keep; `row` is left empty.
  virtual bool take(std::vector<Cell>& row) {
    const bool added = add(row);
    row.clear();
    return added;
  }
  // Rows already made as CSV text; only the CSV writer takes them.
  virtual bool addCsv(std::string_view /*rows*/) { return false; }
  virtual bool finish() = 0;
};

// Null when the file beside the target cannot be made. The .xlsx file is always flushed to disk.
[[nodiscard]] std::unique_ptr<TableSink> xlsxSink(const std::string& path, Durability durability);
[[nodiscard]] std::unique_ptr<TableSink> csvSink(const std::string& path, Durability durability);

}  // namespace idq::table
