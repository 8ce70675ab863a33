#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"

namespace idq::table {

// A cell reference such as "A1" or "AA10" as 0-based row and column; false for anything else
// or a place outside the grid.
[[nodiscard]] bool parseCellReference(std::string_view reference, std::size_t& row,
                                      std::size_t& column);

// Reads a worksheet part into rows, each cell at the place its reference gives (gaps filled
// with Empty cells): shared and inline strings and formulas' cached strings, booleans and
// errors as Text; numbers as Number with their style's format from `formats`. NotATable when
// the part is malformed, TooLarge past the part or cell limit.
[[nodiscard]] TableFault readWorksheet(const XlsxPackage& package, const std::string& part,
                                       const std::vector<std::string>& strings,
                                       const std::vector<std::string>& formats,
                                       std::vector<std::vector<Cell>>& rows);

}  // namespace idq::table
