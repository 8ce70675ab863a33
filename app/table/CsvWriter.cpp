#include <string>
#include <string_view>
#include <vector>

#include "app/table/FileReplacement.h"
#include "app/table/Table.h"

namespace idq {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

bool needsQuotes(std::string_view field, char separator) {
  if (field.empty()) return false;
  if (isBlank(field.front()) || isBlank(field.back())) return true;
  for (const char c : field) {
    if (c == separator || c == '"' || c == '\r' || c == '\n') return true;
  }
  return false;
}

void appendField(std::string& out, std::string_view field, char separator) {
  if (!needsQuotes(field, separator)) {
    out.append(field);
    return;
  }
  out += '"';
  for (const char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

}  // namespace

std::string csvText(const std::vector<std::vector<Cell>>& rows, char separator) {
  std::string out;
  for (const std::vector<Cell>& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      if (column > 0) out += separator;
      if (row[column].kind != CellKind::Empty) appendField(out, row[column].text, separator);
    }
    out += "\r\n";
  }
  return out;
}

bool writeCsv(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  table::FileReplacement file(path);
  return file.write("\xEF\xBB\xBF") && file.write(csvText(rows, ',')) && file.commit();
}

}  // namespace idq
