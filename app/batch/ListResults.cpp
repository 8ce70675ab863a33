#include "app/batch/ListResults.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "app/table/TableWriter.h"
#include "text/CodePage.h"

namespace idq {
namespace {

constexpr MessageId kHeadings[] = {
    MessageId::ColumnResult,   MessageId::ColumnCardNumber, MessageId::ColumnSex,
    MessageId::ColumnAge,      MessageId::ColumnBirthday,   MessageId::ColumnProvince,
    MessageId::ColumnCity,     MessageId::ColumnRegion,     MessageId::ColumnPlace,
    MessageId::ColumnPostcode, MessageId::ColumnNote};

constexpr MessageId kCheckHeadings[] = {MessageId::ColumnValid,    MessageId::ColumnCheckRight,
                                        MessageId::ColumnBirthday, MessageId::ColumnAge,
                                        MessageId::ColumnSex,      MessageId::ColumnEighteenDigits,
                                        MessageId::ColumnNote};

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

namespace {

// A table's row put at the end of `cells`: moved out of a table the caller gave up (and its
// room given back), copied from one it keeps.
void appendRow(std::vector<Cell>& cells, std::vector<Cell>& row) {
  cells.insert(cells.end(), std::make_move_iterator(row.begin()),
               std::make_move_iterator(row.end()));
  std::vector<Cell>().swap(row);
}
void appendRow(std::vector<Cell>& cells, const std::vector<Cell>& row) {
  cells.insert(cells.end(), row.begin(), row.end());
}

// Hands the rows of the table with its added columns to `take` one at a time, in order, and stops
// at the first it refuses; false then. `take` may move the row out; one row's room serves them all
// when it does not.
template <typename Source>
bool handRowsWithColumns(Source& table, const NumberColumn& column,
                         const std::vector<Cell>& headings, const AddedCells& addedCells,
                         const std::function<bool(std::vector<Cell>&)>& take) {
  std::size_t width = 0;
  for (const auto& row : table.rows) width = std::max(width, row.size());
  std::vector<Cell> cells;
  if (column.header && !table.rows.empty()) appendRow(cells, table.rows.front());
  cells.resize(width);
  cells.insert(cells.end(), headings.begin(), headings.end());
  if (!take(cells)) return false;
  const std::size_t first = column.header ? 1 : 0;
  for (std::size_t i = first; i < table.rows.size(); ++i) {
    cells.clear();
    appendRow(cells, table.rows[i]);
    cells.resize(width);
    std::vector<Cell> added = addedCells(i - first);
    cells.insert(cells.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
    if (!take(cells)) return false;
  }
  return true;
}

// Gathers the rows handed on.
std::function<bool(std::vector<Cell>&)> gatherInto(std::vector<std::vector<Cell>>& rows) {
  return [&rows](std::vector<Cell>& row) {
    rows.push_back(std::move(row));
    return true;
  };
}

AddedCells resultCellsOf(const std::vector<RowResult>& results, const MessageCatalogue& words) {
  return [&results, &words](std::size_t i) {
    static const RowResult kNotYet;
    return resultCells(i < results.size() ? results[i] : kNotYet, words);
  };
}

// Hands every row to a writer of the file `path` names, each dropped once written.
template <typename Source>
bool writeRowsFrom(const std::string& path, Source& table, const NumberColumn& column,
                   const std::vector<Cell>& headings, const AddedCells& addedCells) {
  TableWriter writer(path, tableFormatOf(path));
  return handRowsWithColumns(
             table, column, headings, addedCells,
             [&writer](std::vector<Cell>& row) { return writer.add(std::move(row)); }) &&
         writer.finish();
}

}  // namespace

TableFormat tableFormatOf(const std::string& path) {
  return endsWithCsv(path) ? TableFormat::Csv : TableFormat::Xlsx;
}

bool writeRowsWithColumns(const std::string& path, Table table, const NumberColumn& column,
                          const std::vector<Cell>& headings, const AddedCells& addedCells) {
  return writeRowsFrom(path, table, column, headings, addedCells);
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
  std::vector<std::vector<Cell>> rows;
  rows.reserve(table.rows.size() + 1);
  (void)handRowsWithColumns(table, column, resultHeadings(words), resultCellsOf(results, words),
                            gatherInto(rows));
  return rows;
}

bool writeResultRows(const std::string& path, const Table& table, const NumberColumn& column,
                     const std::vector<RowResult>& results, const MessageCatalogue& words) {
  return writeRowsFrom(path, table, column, resultHeadings(words), resultCellsOf(results, words));
}

std::vector<Cell> checkHeadings(const MessageCatalogue& words) {
  std::vector<Cell> headings;
  for (const MessageId id : kCheckHeadings) headings.push_back(textCell(words.text(id)));
  return headings;
}

std::vector<Cell> checkCells(const NumberCheck& check, const std::string& number, int today,
                             const std::string& note, const MessageCatalogue& words) {
  const auto yesNo = [&words](bool yes) {
    return textCell(words.text(yes ? MessageId::CellYes : MessageId::CellNo));
  };
  std::vector<Cell> cells;
  cells.reserve(std::size(kCheckHeadings));
  cells.push_back(yesNo(check.valid));
  cells.push_back(check.digits == 18 ? yesNo(check.checkRight) : Cell());
  cells.push_back(textCell(check.birthday));
  Cell age;
  if (check.birthday.size() == 10) {
    // YYYY-MM-DD as YYYYMMDD: the difference of two such dates, in ten thousands, is the age.
    const std::string digits =
        check.birthday.substr(0, 4) + check.birthday.substr(5, 2) + check.birthday.substr(8, 2);
    const int years = (today - std::stoi(digits)) / 10000;
    age.kind = CellKind::Number;
    age.number = years;
    age.text = std::to_string(years);
  }
  cells.push_back(std::move(age));
  cells.push_back(check.digits == 0
                      ? Cell()
                      : textCell(words.text(check.sex == Sex::Male ? MessageId::CellMale
                                                                   : MessageId::CellFemale)));
  std::string eighteen = check.eighteenDigits;
  if (check.digits == 18 && check.checkRight) {
    eighteen = number;
    if (eighteen.back() == 'x') eighteen.back() = 'X';
  }
  cells.push_back(textCell(std::move(eighteen)));
  cells.push_back(textCell(note));
  return cells;
}

bool writeResults(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  return tableFormatOf(path) == TableFormat::Csv ? writeCsv(path, rows) : writeXlsx(path, rows);
}

}  // namespace idq
