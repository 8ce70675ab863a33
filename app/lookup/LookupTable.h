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
  std::vector<LookupInput> inputs;
};

// Reads the table at `path` ("-" for standard input) and the sheet `sheet`, finds the number
// column (`column` names it, or it is found), says on standard error which one it took, and
// gives its rows as inputs. On a fault says why and gives false.
[[nodiscard]] bool readTableInput(const std::string& path, const std::string& sheet,
                                  const std::string& column, const LookupWords& words,
                                  TableInput& input);

}  // namespace idq
