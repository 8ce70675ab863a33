/*
 * Gathers the spreadsheet readers and the .xlsx writer into one constant table of function
 * pointers. The two .xlsx adapters open the package first and pass it to readXlsx only when it
 * opened.
 */
#include "app/table/SheetFormats.h"

#include "app/table/TableSink.h"
#include "app/table/XlsReader.h"
#include "app/table/XlsxPackage.h"
#include "app/table/XlsxReader.h"

namespace idq::table {
namespace {

TableRead notATable() {
  TableRead read;
  read.kind = TableKind::Xlsx;
  read.fault = TableFault::NotATable;
  return read;
}

TableRead readXlsxFile(const std::string& path, const std::string& sheet) {
  const XlsxPackage package = XlsxPackage::openFile(path);
  return package.isOpen() ? readXlsx(package, sheet) : notATable();
}

TableRead readXlsxBytes(std::string_view bytes, const std::string& sheet) {
  const XlsxPackage package = XlsxPackage::openBytes(bytes);
  return package.isOpen() ? readXlsx(package, sheet) : notATable();
}

}  // namespace

const SheetFormats& linkedSheetFormats() {
  // The order must follow the fields of SheetFormats: entries of the same signature would compile
  // even if swapped.
  static constexpr SheetFormats kLinked{readXlsxFile, readXlsxBytes, readXlsFile, readXlsBytes,
                                        xlsxSink};
  return kLinked;
}

}  // namespace idq::table
