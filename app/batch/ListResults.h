#pragma once

#include <string>
#include <vector>

#include "app/batch/BatchAnswer.h"
#include "app/batch/ListTable.h"
#include "app/query/MessageCatalogue.h"
#include "app/table/Table.h"
#include "text/Text.h"

namespace idq {

// What a list's row gets in the columns added at its right.
struct RowResult {
  // ResultShown, ResultHeading, ResultNotLookedUp, ResultFailed, ResultNothing or ResultNotYet.
  MessageId result = MessageId::ResultNotYet;
  // The nine field values (GBK) when shown.
  std::vector<Text> values;
  // Why it was not looked up or failed, the row it repeats, the cleaning done.
  std::string note;
};

// The result word of an answer.
[[nodiscard]] MessageId resultOf(QueryEnd end);

// The headings of the result columns, in the catalogue's language.
[[nodiscard]] std::vector<Cell> resultHeadings(const MessageCatalogue& words);
// One row's cells in the result columns.
[[nodiscard]] std::vector<Cell> resultCells(const RowResult& result, const MessageCatalogue& words);

// The table as it came, every row in its order with its cells as they were (padded to the
// widest row), and the result columns at the right, headed in the catalogue's language: the
// first row is the table's header when it has one, else a row of its own. `results` holds one
// per row below the header.
[[nodiscard]] std::vector<std::vector<Cell>> resultRows(const Table& table,
                                                        const NumberColumn& column,
                                                        const std::vector<RowResult>& results,
                                                        const MessageCatalogue& words);

// Writes resultRows to `path`: CSV when the name ends in .csv, else .xlsx. False on failure,
// with nothing half-written left.
[[nodiscard]] bool writeResults(const std::string& path,
                                const std::vector<std::vector<Cell>>& rows);

}  // namespace idq
