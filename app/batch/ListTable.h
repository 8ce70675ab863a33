#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// findNumberColumn over rows given one at a time, for a table never held whole.
class ColumnSurvey {
 public:
  // The table's next row, from the first.
  void add(const std::vector<Cell>& row);
  // The same for a row of Text cells (Empty for the empty text) given as their texts.
  void addTexts(const std::vector<std::string_view>& row);
  // What findNumberColumn finds in the rows added.
  [[nodiscard]] NumberColumn choose(const std::string& given) const;
  // The first row (none before a row was added), and the widest row's width.
  [[nodiscard]] const std::vector<Cell>& firstRow() const { return first_; }
  [[nodiscard]] std::size_t width() const { return counts_.size(); }

 private:
  struct Counts {
    std::size_t filled = 0;
    // Cells that look like card numbers, and those of them below the first row.
    std::size_t numbers = 0;
    std::size_t numbersBelow = 0;
  };
  [[nodiscard]] bool firstRowIsHeader(int column) const;
  // Counts a filled cell of the row, one that looks like a card number or not.
  void count(std::size_t column, bool looksLikeOne, bool firstRow);

  std::vector<Cell> first_;
  bool started_ = false;
  std::vector<Counts> counts_;
};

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
