#include "app/lookup/LookupTable.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"

namespace idq {
namespace {

void say(const std::string& message) {
  std::fputs(errorLine(message).c_str(), stderr);
  std::fflush(stderr);
}

std::string standardInputBytes() {
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// The first row as a user sees it, each cell under its letter.
std::string firstRow(const Table& table) {
  if (table.rows.empty()) return "-";
  std::vector<std::string> cells;
  const auto& row = table.rows.front();
  for (std::size_t i = 0; i < row.size(); ++i) {
    cells.push_back(columnLetter(static_cast<int>(i)) + " " + row[i].text);
  }
  return joined(cells);
}

}  // namespace

bool readTableInput(const std::string& path, const std::string& sheet, const std::string& column,
                    const LookupWords& words, TableInput& input) {
  TableRead read =
      path == "-" ? readTableBytes(standardInputBytes(), sheet) : readTableFile(path, sheet);
  const std::string shownPath = path == "-" ? "-" : path;
  switch (read.fault) {
    case TableFault::None:
      break;
    case TableFault::NoSuchSheet:
      say(words.text(MessageId::TableNoSuchSheet, {shownPath, sheet, joined(read.table.sheets)}));
      return false;
    case TableFault::CannotRead:
      say(words.text(MessageId::TableUnreadable, {shownPath}));
      return false;
    case TableFault::NotATable:
      say(words.text(MessageId::TableNotATable, {shownPath}));
      return false;
    case TableFault::TooLarge:
      say(words.text(MessageId::TableTooLarge, {shownPath}));
      return false;
  }
  input.table = std::move(read.table);
  input.column = findNumberColumn(input.table, column);
  switch (input.column.fault) {
    case ColumnFault::None:
      break;
    case ColumnFault::NoSuchColumn:
      say(words.text(MessageId::NoSuchColumn, {column, firstRow(input.table)}));
      return false;
    case ColumnFault::NoColumn:
      say(words.text(MessageId::NoNumberColumn, {firstRow(input.table)}));
      return false;
    case ColumnFault::TwoColumns:
      say(words.text(MessageId::TwoNumberColumns, {firstRow(input.table)}));
      return false;
  }
  const std::string header = input.column.header && static_cast<std::size_t>(input.column.column) <
                                                        input.table.rows.front().size()
                                 ? input.table.rows.front()[input.column.column].text
                                 : std::string();
  say(words.text(MessageId::ColumnChosen, {columnLetter(input.column.column), header}));
  return true;
}

LookupInput tableInput(std::size_t row, CellNumber number) {
  LookupInput input;
  input.row = row;
  input.cleaning = number.cleaning;
  input.cellFault = number.fault;
  input.number = listNumber(std::move(number));
  return input;
}

std::vector<LookupInput> tableInputs(const TableInput& input) {
  std::vector<ListRow> rows = listRows(input.table, input.column);
  std::vector<LookupInput> inputs;
  inputs.reserve(rows.size());
  for (ListRow& row : rows) inputs.push_back(tableInput(row.row, std::move(row.number)));
  return inputs;
}

}  // namespace idq
