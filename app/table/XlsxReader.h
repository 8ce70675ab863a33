#pragma once

#include <string>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"

namespace idq::table {

// Reads the chosen sheet of an open .xlsx package (kind Xlsx). NotATable for a package that is
// no workbook or a malformed part, NoSuchSheet, TooLarge past the part or cell limit.
[[nodiscard]] TableRead readXlsx(const XlsxPackage& package, const std::string& sheet);

}  // namespace idq::table
