#include "app/lookup/LookupTable.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
#include "app/table/CsvReader.h"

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
std::string firstRow(const std::vector<Cell>& row) {
  if (row.empty()) return "-";
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < row.size(); ++i) {
    cells.push_back(columnLetter(static_cast<int>(i)) + " " + row[i].text);
  }
  return joined(cells);
}

}  // namespace

bool readTableInput(const std::string& path, const std::string& sheet, const std::string& column,
                    const LookupWords& words, TextCells cells, TableInput& input) {
  TableRead read = path == "-" ? readTableBytes(standardInputBytes(), sheet, cells)
                               : readTableFile(path, sheet, cells);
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
  // A text table kept as its text is read a record at a time, here and again as it is written.
  ColumnSurvey survey;
  input.cells = read.kind == TableKind::Text ? cells : TextCells::Split;
  if (input.cells == TextCells::Kept) {
    input.text = std::move(read.text);
    table::CsvRecords records(input.text.utf8(), input.text.separator);
    // The records' starts let the rows be made again in chunks, each from its own.
    for (std::vector<std::string_view> row;; ++input.rows) {
      const std::size_t start = records.position();
      if (!records.nextFields(row)) break;
      input.starts.push_back(start);
      survey.addTexts(row);
    }
    if (records.tooLarge()) {
      say(words.text(MessageId::TableTooLarge, {shownPath}));
      return false;
    }
  } else {
    input.table = std::move(read.table);
    for (const auto& row : input.table.rows) survey.add(row);
    input.rows = input.table.rows.size();
  }
  input.width = survey.width();
  input.column = survey.choose(column);
  switch (input.column.fault) {
    case ColumnFault::None:
      break;
    case ColumnFault::NoSuchColumn:
      say(words.text(MessageId::NoSuchColumn, {column, firstRow(survey.firstRow())}));
      return false;
    case ColumnFault::NoColumn:
      say(words.text(MessageId::NoNumberColumn, {firstRow(survey.firstRow())}));
      return false;
    case ColumnFault::TwoColumns:
      say(words.text(MessageId::TwoNumberColumns, {firstRow(survey.firstRow())}));
      return false;
  }
  const std::vector<Cell>& first = survey.firstRow();
  const std::string header =
      input.column.header && static_cast<std::size_t>(input.column.column) < first.size()
          ? first[input.column.column].text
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
