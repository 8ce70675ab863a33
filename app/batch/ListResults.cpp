#include "app/batch/ListResults.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "text/CodePage.h"

namespace idq {
namespace {

constexpr MessageId kHeadings[] = {
    MessageId::ColumnResult,   MessageId::ColumnCardNumber, MessageId::ColumnSex,
    MessageId::ColumnAge,      MessageId::ColumnBirthday,   MessageId::ColumnProvince,
    MessageId::ColumnCity,     MessageId::ColumnRegion,     MessageId::ColumnPlace,
    MessageId::ColumnPostcode, MessageId::ColumnNote};

Cell textCell(std::string text) {
  Cell cell;
  cell.kind = text.empty() ? CellKind::Empty : CellKind::Text;
  cell.text = std::move(text);
  return cell;
}

bool endsWithCsv(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return end == ".csv";
}

}  // namespace

MessageId resultOf(QueryEnd end) {
  switch (end) {
    case QueryEnd::Shown:
      return MessageId::ResultShown;
    case QueryEnd::Heading:
      return MessageId::ResultHeading;
    case QueryEnd::Notice:
      return MessageId::ResultNothing;
    case QueryEnd::Failed:
      return MessageId::ResultFailed;
  }
  return MessageId::ResultFailed;
}

std::vector<Cell> resultHeadings(const MessageCatalogue& words) {
  std::vector<Cell> headings;
  for (const MessageId id : kHeadings) headings.push_back(textCell(words.text(id)));
  return headings;
}

std::vector<Cell> resultCells(const RowResult& result, const MessageCatalogue& words) {
  std::vector<Cell> cells;
  cells.reserve(std::size(kHeadings));
  cells.push_back(textCell(words.text(result.result)));
  for (std::size_t field = 0; field < kCardQueryFieldCount; ++field) {
    cells.push_back(textCell(field < result.values.size() ? gbkToUtf8(result.values[field].view())
                                                          : std::string()));
  }
  cells.push_back(textCell(result.note));
  return cells;
}

std::vector<std::vector<Cell>> resultRows(const Table& table, const NumberColumn& column,
                                          const std::vector<RowResult>& results,
                                          const MessageCatalogue& words) {
  std::size_t width = 0;
  for (const auto& row : table.rows) width = std::max(width, row.size());
  std::vector<std::vector<Cell>> rows;
  rows.reserve(table.rows.size() + 1);
  std::vector<Cell> header;
  if (column.header && !table.rows.empty()) header = table.rows.front();
  header.resize(width);
  for (Cell& heading : resultHeadings(words)) header.push_back(std::move(heading));
  rows.push_back(std::move(header));
  const std::size_t first = column.header ? 1 : 0;
  for (std::size_t i = first; i < table.rows.size(); ++i) {
    std::vector<Cell> row = table.rows[i];
    row.resize(width);
    static const RowResult kNotYet;
    const RowResult& result = i - first < results.size() ? results[i - first] : kNotYet;
    for (Cell& cell : resultCells(result, words)) row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

bool writeResults(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  return endsWithCsv(path) ? writeCsv(path, rows) : writeXlsx(path, rows);
}

}  // namespace idq
