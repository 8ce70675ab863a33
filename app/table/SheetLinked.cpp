// sheetFormats for the programs that link the spreadsheet formats in.
#include "app/table/SheetFormats.h"

namespace idq::table {

const SheetFormats& sheetFormats() { return linkedSheetFormats(); }

}  // namespace idq::table
