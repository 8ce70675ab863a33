// The module of the spreadsheet formats, for a program that loads them only for such a file.
// It keeps its own number-format codes: the cells whose formats it makes are read and written
// by its readers and its writer, and the program's text side never reads a format's code.
#include "app/table/SheetFormats.h"

extern "C" __attribute__((visibility("default"))) const idq::table::SheetFormats*
idq_sheet_formats() {
  return &idq::table::linkedSheetFormats();
}
