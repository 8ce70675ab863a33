#pragma once

#include <string>
#include <vector>

#include "app/batch/ListTable.h"
#include "app/lookup/LookupInput.h"
#include "app/table/Table.h"

namespace idq {

class LookupWords;

// A table named on the command line, read for its numbers: held whole, or, for a text table
// read with TextCells::Kept, as its text.
struct TableInput {
  Table table;
  TableText text;
  TextCells cells = TextCells::Split;
  // The rows, and the widest row's cells.
  std::size_t rows = 0;
  std::size_t width = 0;
  NumberColumn column;
  // Where each record of the text starts, for a text table kept as its text.
  std::vector<std::size_t> starts;
};

// Reads the table at `path` ("-" for standard input) and the sheet `sheet`, finds the number
// column (`column` names it, or it is found) and says on standard error which one it took. On
// a fault says why and gives false. With `cells` Kept a text table is kept as its text.
[[nodiscard]] bool readTableInput(const std::string& path, const std::string& sheet,
                                  const std::string& column, const LookupWords& words,
                                  TextCells cells, TableInput& input);

// The input of the table's row `row` (from 1, as the spreadsheet numbers it) whose cell gave
// `number`.
[[nodiscard]] LookupInput tableInput(std::size_t row, CellNumber number);
// The rows below the header of a table held whole as inputs, in order.
[[nodiscard]] std::vector<LookupInput> tableInputs(const TableInput& input);

}  // namespace idq
