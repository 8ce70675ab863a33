#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/table/Durability.h"
#include "app/table/Table.h"

namespace idq::table {

class TableSink;

// The spreadsheet formats, whose libraries (libzip and expat, libxlsxwriter, FreeXL) a program
// that reads and writes only text need not load: the readers and the writer as one set of
// entry points, each with the promise of its own header (XlsxReader.h, XlsReader.h,
// TableSink.h).
struct SheetFormats {
  // readXlsx of the package in the file or the bytes; NotATable when they open no package.
  TableRead (*readXlsxFile)(const std::string& path, const std::string& sheet);
  TableRead (*readXlsxBytes)(std::string_view bytes, const std::string& sheet);
  TableRead (*readXlsFile)(const std::string& path, const std::string& sheet);
  TableRead (*readXlsBytes)(std::string_view bytes, const std::string& sheet);
  std::unique_ptr<TableSink> (*xlsxSink)(const std::string& path, Durability durability);
};

// The formats linked into the program (idq_sheets), or for a program that loads them later
// those of their module, loaded on first use; when it cannot be loaded, every read gives
// CannotRead and no sink is made.
[[nodiscard]] const SheetFormats& sheetFormats();

// The formats linked in: what sheetFormats gives in most programs, and the module gives to
// those that load it.
[[nodiscard]] const SheetFormats& linkedSheetFormats();

}  // namespace idq::table
