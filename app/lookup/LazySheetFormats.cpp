// sheetFormats for idcard-lookup: the spreadsheet formats from their module, loaded the first
// time a table is such a file, so that a run over text loads none of their libraries.
#include <mutex>

#include "app/fetch/ModuleFile.h"
#include "app/table/SheetFormats.h"
#include "app/table/TableSink.h"

namespace idq::table {
namespace {

using Entry = const SheetFormats* (*)();

TableRead unreadable(const std::string& /*path*/, const std::string& /*sheet*/) {
  TableRead read;
  read.fault = TableFault::CannotRead;
  return read;
}

TableRead unreadableBytes(std::string_view /*bytes*/, const std::string& /*sheet*/) {
  return unreadable({}, {});
}

std::unique_ptr<TableSink> noSink(const std::string& /*path*/, Durability /*durability*/) {
  return nullptr;
}

constexpr SheetFormats kMissing{unreadable, unreadableBytes, unreadable, unreadableBytes, noSink};

}  // namespace

const SheetFormats& sheetFormats() {
  static const SheetFormats* formats = nullptr;
  static std::once_flag loaded;
  std::call_once(loaded, [] {
    ModuleFile module(ModuleFile::candidatesFor("idq-sheets.so"));
    const auto entry = reinterpret_cast<Entry>(module.load("idq_sheet_formats"));
    formats = entry != nullptr ? entry() : nullptr;
  });
  return formats != nullptr ? *formats : kMissing;
}

}  // namespace idq::table
