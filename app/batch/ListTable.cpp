#include "app/batch/ListTable.h"

#include <algorithm>

namespace idq {
namespace {

const Cell kEmpty;

const Cell& cellAt(const std::vector<Cell>& row, int column) {
  return column >= 0 && static_cast<std::size_t>(column) < row.size() ? row[column] : kEmpty;
}

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// -1 unless `given` is letters A to Z naming a column.
int columnFromLetters(const std::string& given) {
  if (given.empty() || given.size() > 3) return -1;
  int column = 0;
  for (const char c : given) {
    if (c < 'A' || c > 'Z') return -1;
    column = column * 26 + (c - 'A' + 1);
  }
  return column - 1;
}

int columnFromNumber(const std::string& given) {
  if (given.empty() || given.size() > 5 ||
      given.find_first_not_of("0123456789") != std::string::npos) {
    return -1;
  }
  const int column = std::stoi(given);
  return column >= 1 ? column - 1 : -1;
}

}  // namespace

std::string columnLetter(int column) {
  std::string letters;
  for (int rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
  }
  return letters;
}

NumberColumn findNumberColumn(const Table& table, const std::string& given) {
  ColumnSurvey survey;
  for (const auto& row : table.rows) survey.add(row);
  return survey.choose(given);
}

void ColumnSurvey::add(const std::vector<Cell>& row) {
  const bool first = !started_;
  if (first) {
    first_ = row;
    started_ = true;
  }
  if (row.size() > counts_.size()) counts_.resize(row.size());
  for (std::size_t column = 0; column < row.size(); ++column) {
    const Cell& cell = row[column];
    if (cell.kind != CellKind::Empty) count(column, looksLikeCardNumber(cell), first);
  }
}

void ColumnSurvey::addTexts(const std::vector<std::string_view>& row) {
  const bool first = !started_;
  if (first) {
    for (const std::string_view text : row) {
      Cell& cell = first_.emplace_back();
      cell.kind = text.empty() ? CellKind::Empty : CellKind::Text;
      cell.text.assign(text);
    }
    started_ = true;
  }
  if (row.size() > counts_.size()) counts_.resize(row.size());
  for (std::size_t column = 0; column < row.size(); ++column) {
    if (!row[column].empty()) count(column, textLooksLikeCardNumber(row[column]), first);
  }
}

void ColumnSurvey::count(std::size_t column, bool looksLikeOne, bool firstRow) {
  Counts& counts = counts_[column];
  ++counts.filled;
  if (!looksLikeOne) return;
  ++counts.numbers;
  if (!firstRow) ++counts.numbersBelow;
}

// The first row is a header when its cell in the column does not look like a card number and
// a cell below it does.
bool ColumnSurvey::firstRowIsHeader(int column) const {
  if (!started_ || looksLikeCardNumber(cellAt(first_, column))) return false;
  return static_cast<std::size_t>(column) < counts_.size() && counts_[column].numbersBelow > 0;
}

NumberColumn ColumnSurvey::choose(const std::string& given) const {
  NumberColumn found;
  const auto width = static_cast<int>(counts_.size());
  if (!given.empty()) {
    int column = -1;
    for (std::size_t i = 0; i < first_.size() && column < 0; ++i) {
      if (first_[i].kind == CellKind::Text && trimmed(first_[i].text) == trimmed(given)) {
        column = static_cast<int>(i);
      }
    }
    if (column < 0) column = columnFromLetters(given);
    if (column < 0) column = columnFromNumber(given);
    if (column < 0 || column >= width) {
      found.fault = ColumnFault::NoSuchColumn;
      return found;
    }
    found.column = column;
    found.header = firstRowIsHeader(column);
    return found;
  }
  std::vector<int> qualifying;
  for (int column = 0; column < width; ++column) {
    const Counts& counts = counts_[column];
    // Most of its cells, a header aside.
    if (counts.numbers > 0 && counts.numbers * 2 >= counts.filled) qualifying.push_back(column);
  }
  if (qualifying.size() != 1) {
    found.fault = qualifying.empty() ? ColumnFault::NoColumn : ColumnFault::TwoColumns;
    return found;
  }
  found.column = qualifying.front();
  found.header = firstRowIsHeader(found.column);
  return found;
}

std::vector<ListRow> listRows(const Table& table, const NumberColumn& column) {
  std::vector<ListRow> rows;
  if (column.column < 0) return rows;
  rows.reserve(table.rows.size());
  for (std::size_t i = column.header ? 1 : 0; i < table.rows.size(); ++i) {
    rows.push_back({i + 1, cellNumber(cellAt(table.rows[i], column.column))});
  }
  return rows;
}

}  // namespace idq
