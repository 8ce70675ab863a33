#pragma once

#include <string_view>
#include <vector>

#include "app/table/Table.h"

namespace idq::table {

// The separator that splits the first lines most consistently into more than one field:
// ',', '\t' or ';'; '\0' when none does, for a table of one column.
[[nodiscard]] char findSeparator(std::string_view utf8);
// The records of UTF-8 text with RFC 4180 quoting, ended by CRLF, LF or CR, as rows of Text
// cells (Empty for an empty field; a blank line is a row of no cells). False, with no rows,
// when they would pass the cell limit.
[[nodiscard]] bool readCsvRows(std::string_view utf8, char separator,
                               std::vector<std::vector<Cell>>& rows);

}  // namespace idq::table
