#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/batch/CellNumber.h"
#include "app/table/Table.h"

namespace idq {

enum class ColumnFault : std::uint8_t {
  None,
  // --column names no column of the table.
  NoSuchColumn,
  // No column, or more than one, has mostly cells of the form of a card number.
  NoColumn,
  TwoColumns,
};

// The column of a table's card numbers, and whether its first row is a header.
struct NumberColumn {
  // From 0; -1 on a fault.
  int column = -1;
  bool header = false;
  ColumnFault fault = ColumnFault::None;
};

// The column `given` names (its header text, its letter such as "C" or "AA", or its number
// from 1), or, with `given` empty, the one column where most of the filled cells have the form
// of a card number. The first row is a header when its cell in that column does not have the
// form and cells below it do.
[[nodiscard]] NumberColumn findNumberColumn(const Table& table, const std::string& given);

// "A", "B", ... "Z", "AA" for a column from 0.
[[nodiscard]] std::string columnLetter(int column);

// One row of a list with its number as read from the number column.
struct ListRow {
  // The row as the spreadsheet numbers it, from 1.
  std::size_t row = 0;
  CellNumber number;
};

// The rows below the header, each with the number of its cell in the column.
[[nodiscard]] std::vector<ListRow> listRows(const Table& table, const NumberColumn& column);

}  // namespace idq
