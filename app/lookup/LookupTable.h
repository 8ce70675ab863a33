#pragma once

#include <string>
#include <vector>

#include "app/batch/ListTable.h"
#include "app/lookup/LookupInput.h"
#include "app/table/Table.h"

namespace idq {

class LookupWords;

// A table named on the command line, read for its numbers.
struct TableInput {
  Table table;
  NumberColumn column;
};

// Reads the table at `path` ("-" for standard input) and the sheet `sheet`, finds the number
// column (`column` names it, or it is found) and says on standard error which one it took. On
// a fault says why and gives false.
[[nodiscard]] bool readTableInput(const std::string& path, const std::string& sheet,
                                  const std::string& column, const LookupWords& words,
                                  TableInput& input);

// The input of the table's row `row` (from 1, as the spreadsheet numbers it) whose cell gave
// `number`.
[[nodiscard]] LookupInput tableInput(std::size_t row, CellNumber number);
// The rows below the header as inputs, in order.
[[nodiscard]] std::vector<LookupInput> tableInputs(const TableInput& input);

}  // namespace idq
