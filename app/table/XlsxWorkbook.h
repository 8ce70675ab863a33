#pragma once

#include <string>
#include <vector>

#include "app/table/Table.h"
#include "app/table/XlsxPackage.h"

namespace idq::table {

// Where the parts of a workbook are: its sheets in order and the parts they share. A part
// name is empty when the package does not say where that part is.
struct XlsxWorkbook {
  std::vector<std::string> sheetNames;
  std::vector<std::string> sheetParts;
  std::string sharedStrings;
  std::string styles;
};

inline constexpr char kWorkbookPart[] = "xl/workbook.xml";

// Reads xl/workbook.xml and its relationships. NotATable when the workbook is missing or
// malformed, TooLarge past the part limit.
[[nodiscard]] TableFault readXlsxWorkbook(const XlsxPackage& package, XlsxWorkbook& workbook);

// A relationship's target as a part name: relative to the workbook's folder "xl/", or from
// the package root when it starts with "/"; "." and ".." are resolved.
[[nodiscard]] std::string resolvePartName(const std::string& target);

}  // namespace idq::table
