/*
 * Puts together the reading of one .xlsx sheet: the workbook part gives the sheet names and the
 * parts to read, then shared strings and cell formats are loaded, and the worksheet last. That
 * order matters, because the worksheet reader is given both lists to turn its cells into values. A
 * fault at any step gives a fresh result holding only the kind and the fault.
 */
#include "app/table/XlsxReader.h"

#include <vector>

#include "app/table/SheetChoice.h"
#include "app/table/XlsxSharedStrings.h"
#include "app/table/XlsxSheet.h"
#include "app/table/XlsxStyles.h"
#include "app/table/XlsxWorkbook.h"

namespace idq::table {
namespace {

TableRead failed(TableFault fault) {
  TableRead read;
  read.kind = TableKind::Xlsx;
  read.fault = fault;
  return read;
}

}  // namespace

TableRead readXlsx(const XlsxPackage& package, const std::string& sheet) {
  if (!package.has(kWorkbookPart)) return failed(TableFault::NotATable);
  XlsxWorkbook workbook;
  if (const TableFault fault = readXlsxWorkbook(package, workbook); fault != TableFault::None)
    return failed(fault);
  if (workbook.sheetNames.empty()) return failed(TableFault::NotATable);
  const int chosen = chooseSheet(workbook.sheetNames, sheet);
  if (chosen < 0) return failed(TableFault::NoSuchSheet);

  TableRead read;
  read.kind = TableKind::Xlsx;
  read.table.sheets = workbook.sheetNames;
  read.table.sheet = workbook.sheetNames[static_cast<std::size_t>(chosen)];
  // The position chosen among the names also picks the part, so sheetNames and sheetParts must run
  // in step.
  const std::string& part = workbook.sheetParts[static_cast<std::size_t>(chosen)];
  // A chart sheet holds no cells.
  if (part.empty()) return read;

  std::vector<std::string> strings;
  // A workbook need not have shared strings; a part that is not named or not there leaves the list
  // empty and is no fault. The formats below are treated alike.
  if (!workbook.sharedStrings.empty() && package.has(workbook.sharedStrings)) {
    if (const TableFault fault = readSharedStrings(package, workbook.sharedStrings, strings);
        fault != TableFault::None)
      return failed(fault);
  }
  std::vector<std::string> formats;
  if (!workbook.styles.empty() && package.has(workbook.styles)) {
    if (const TableFault fault = readCellFormats(package, workbook.styles, formats);
        fault != TableFault::None)
      return failed(fault);
  }
  // Unlike those two, the sheet's own part is required.
  if (!package.has(part)) return failed(TableFault::NotATable);
  if (const TableFault fault = readWorksheet(package, part, strings, formats, read.table.rows);
      fault != TableFault::None)
    return failed(fault);
  return read;
}

}  // namespace idq::table
