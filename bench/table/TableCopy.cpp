// idq-table-copy IN OUT: reads a table and writes it back with one more column, as a list
// lookup does with its results; OUT ending in .xlsx is a workbook, anything else CSV. The
// benchmark runs it as a whole process beside the same work in Python.
#include <cstdio>
#include <string>
#include <vector>

#include "app/table/Table.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

idq::Cell textCell(const char* text) {
  idq::Cell cell;
  cell.kind = idq::CellKind::Text;
  cell.text = text;
  return cell;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: idq-table-copy IN OUT\n");
    return 2;
  }
  idq::TableRead read = idq::readTableFile(argv[1], "");
  if (read.fault != idq::TableFault::None) {
    std::fprintf(stderr, "idq-table-copy: cannot read the table in %s\n", argv[1]);
    return 1;
  }
  std::vector<std::vector<idq::Cell>>& rows = read.table.rows;
  for (std::size_t row = 0; row < rows.size(); ++row)
    rows[row].push_back(textCell(row == 0 ? "结果" : "已核对"));
  const std::string out = argv[2];
  if (!(endsWith(out, ".xlsx") ? idq::writeXlsx(out, rows) : idq::writeCsv(out, rows))) {
    std::fprintf(stderr, "idq-table-copy: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
