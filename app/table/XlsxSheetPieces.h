#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace idq::table {

// Where a worksheet's XML can be cut so that its pieces parse side by side, each holding
// whole rows. A cut is made only at a row's start tag that gives the row's number, and only
// in a sheet of plain markup: UTF-8, no comment, CDATA section, processing instruction or
// declaration after the XML declaration, and the word "sheetData" nowhere but in the start
// and end tags of the one sheetData. Positions count bytes.
struct SheetPieces {
  // Where each piece after the first starts, in order, and the 0-based row its first row
  // names.
  std::vector<std::size_t> starts;
  std::vector<std::size_t> firstRows;
  // Where the end tag of the sheetData starts: the last piece ends there.
  std::size_t end = 0;
};

// Up to `count` pieces of about the same size; no starts when the sheet cannot be cut.
[[nodiscard]] SheetPieces findSheetPieces(std::string_view xml, std::size_t count);

}  // namespace idq::table
