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

void appendRow(std::string& out, const std::vector<Cell>& row, char separator) {
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (column > 0) out += separator;
    if (row[column].kind != CellKind::Empty) appendField(out, row[column].text, separator);
  }
  out += "\r\n";
}

}  // namespace

std::string csvText(const std::vector<std::vector<Cell>>& rows, char separator) {
  std::string out;
  for (const std::vector<Cell>& row : rows) appendRow(out, row, separator);
  return out;
}

bool writeCsv(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  table::FileReplacement file(path);
  // The text goes out a piece at a time, so a long list is never held twice.
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece = "\xEF\xBB\xBF";
  piece.reserve(kPiece + 4096);
  for (const std::vector<Cell>& row : rows) {
    appendRow(piece, row, ',');
    if (piece.size() >= kPiece) {
      if (!file.write(piece)) return false;
      piece.clear();
    }
  }
  return file.write(piece) && file.commit();
}

}  // namespace idq
