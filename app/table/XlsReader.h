#pragma once

#include <string>
#include <string_view>

#include "app/table/Table.h"

namespace idq::table {

// Reads the chosen sheet of an .xls workbook (kind Xls): texts as Text, numbers as Number,
// dates and times as the Text the library gives ("2024-01-05"). Rows end at their last cell
// that holds a value. NotATable for a file the library cannot open, NoSuchSheet, TooLarge
// past the cell limit.
[[nodiscard]] TableRead readXlsFile(const std::string& path, const std::string& sheet);
// The same for bytes, which pass through a private temporary file removed once it is open.
[[nodiscard]] TableRead readXlsBytes(std::string_view bytes, const std::string& sheet);

}  // namespace idq::table
