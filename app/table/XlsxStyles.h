#pragma once

#include <string>
#include <vector>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"

namespace idq::table {

// The number-format code of each cell style (the cellXfs list, which a cell's s attribute
// indexes), empty for General. NotATable when the part is malformed.
[[nodiscard]] TableFault readCellFormats(const XlsxPackage& package, const std::string& part,
                                         std::vector<std::string>& formats);

// The code of a built-in number format, empty for General and for an id with none. The
// locale's short date (14) is "yyyy-mm-dd" here, the Chinese dates and times (27-36, 50-58)
// their Chinese codes.
[[nodiscard]] std::string builtinNumberFormat(int id);

}  // namespace idq::table
