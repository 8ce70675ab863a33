#include "app/batch/ListResults.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <iterator>
#include <string_view>
#include <thread>

#include "app/batch/ChunkRun.h"
#include "app/table/CsvReader.h"
#include "app/table/TableWriter.h"
#include "text/Ascii.h"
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

bool endsWithCsv(std::string_view path) {
  return path.size() >= 4 && ascii::equalsIgnoringCase(path.substr(path.size() - 4), ".csv");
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

// Gives the table's next row in `row`, whatever it held before; false after the last.
using NextRow = std::function<bool(std::vector<Cell>& row)>;

// The rows of a table held whole, from the first.
template <typename Source>
NextRow rowsOf(Source& table) {
  return [&table, at = std::size_t{0}](std::vector<Cell>& row) mutable {
    if (at >= table.rows.size()) return false;
    row.clear();
    appendRow(row, table.rows[at++]);
    return true;
  };
}

template <typename Source>
std::size_t widthOf(const Source& table) {
  std::size_t width = 0;
  for (const auto& row : table.rows) width = std::max(width, row.size());
  return width;
}

// Hands the rows `next` gives, `width` cells wide, with the added columns to `take` one at a
// time, in order, and stops at the first it refuses; false then. `take` may move the row out;
// one row's room serves them all when it does not.
bool handRowsWithColumns(const NextRow& next, std::size_t width, const NumberColumn& column,
                         const std::vector<Cell>& headings, const AddedCells& addedCells,
                         const std::function<bool(std::vector<Cell>&)>& take) {
  std::vector<Cell> cells;
  if (column.header) (void)next(cells);
  cells.resize(width);
  cells.insert(cells.end(), headings.begin(), headings.end());
  if (!take(cells)) return false;
  for (std::size_t i = 0; next(cells); ++i) {
    cells.resize(width);
    addedCells(i, cells);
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
  return [&results, &words](std::size_t i, std::vector<Cell>& cells) {
    static const RowResult kNotYet;
    std::vector<Cell> added = resultCells(i < results.size() ? results[i] : kNotYet, words);
    cells.insert(cells.end(), std::make_move_iterator(added.begin()),
                 std::make_move_iterator(added.end()));
  };
}

// Hands every row to a writer of the file `path` names, each dropped once written.
bool writeRowsFrom(const std::string& path, const NextRow& next, std::size_t width,
                   const NumberColumn& column, const std::vector<Cell>& headings,
                   const AddedCells& addedCells, Durability durability) {
  TableWriter writer(path, tableFormatOf(path), durability);
  return handRowsWithColumns(
             next, width, column, headings, addedCells,
             [&writer](std::vector<Cell>& row) { return writer.add(std::move(row)); }) &&
         writer.finish();
}

}  // namespace

TableFormat tableFormatOf(const std::string& path) {
  return endsWithCsv(path) ? TableFormat::Csv : TableFormat::Xlsx;
}

bool writeRowsWithColumns(const std::string& path, Table table, const NumberColumn& column,
                          const std::vector<Cell>& headings, const AddedCells& addedCells,
                          Durability durability) {
  return writeRowsFrom(path, rowsOf(table), widthOf(table), column, headings, addedCells,
                       durability);
}

bool writeRecordsWithColumns(const std::string& path, const TableText& text, std::size_t width,
                             const NumberColumn& column, const std::vector<Cell>& headings,
                             const AddedCells& addedCells, Durability durability) {
  table::CsvRecords records(text.utf8(), text.separator);
  const NextRow next = [&records](std::vector<Cell>& row) { return records.next(row); };
  // The rows were counted before, under the same limit: a cut one is a failure all the same.
  return writeRowsFrom(path, next, width, column, headings, addedCells, durability) &&
         !records.tooLarge();
}

std::size_t chunkCount(std::size_t rows, const RecordChunks& chunks) {
  const std::size_t each = std::max<std::size_t>(chunks.rows, 1);
  return (rows + each - 1) / each;
}

std::size_t chunkThreads(std::size_t rows, const RecordChunks& chunks) {
  const std::size_t count = chunkCount(rows, chunks);
  // The cores are only asked for when there is more than one chunk: it reads a file.
  if (count <= 1) return 1;
  std::size_t threads = chunks.threads;
  if (threads == 0) threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
  return std::min(count, threads);
}

bool writeRecordChunksWithColumns(const std::string& path, const TableText& text,
                                  const std::vector<std::size_t>& starts, std::size_t width,
                                  const NumberColumn& column, const std::vector<Cell>& headings,
                                  const RecordChunks& chunks, const ChunkColumns& columns,
                                  Durability durability) {
  if (tableFormatOf(path) != TableFormat::Csv) return false;
  TableWriter writer(path, TableFormat::Csv, durability);
  const std::string_view utf8 = text.utf8();
  // The heading row is made as writeRecordsWithColumns makes it.
  table::CsvRecords head(utf8, text.separator);
  const NextRow headOnly = [&head, &column, given = false](std::vector<Cell>& row) mutable {
    if (given || !column.header) return false;
    given = true;
    return head.next(row);
  };
  const AddedCells none = [](std::size_t, std::vector<Cell>&) {};
  if (!handRowsWithColumns(headOnly, width, column, headings, none,
                           [&writer](std::vector<Cell>& row) { return writer.add(row); })) {
    return false;
  }
  const std::size_t first = column.header ? 1 : 0;
  const std::size_t rows = starts.size() > first ? starts.size() - first : 0;
  const std::size_t each = std::max<std::size_t>(chunks.rows, 1);
  const std::size_t end = first + rows;
  std::atomic<bool> cut = false;
  const MakeChunk make = [&](std::size_t chunk) {
    const AddedTexts added = columns.start(chunk);
    const std::size_t from = chunk * each;
    const std::size_t to = std::min(from + each, rows);
    // CSV grows by about half again and the added columns: room made once.
    const std::size_t spanEnd = first + to < end ? starts[first + to] : utf8.size();
    std::string bytes;
    bytes.reserve((spanEnd - starts[first + from]) * 3 / 2 + (to - from) * 64);
    table::CsvRecords records(utf8, text.separator, starts[first + from]);
    std::vector<std::string_view> fields;
    std::size_t i = from;
    for (; i < to && records.nextFields(fields); ++i) {
      fields.resize(width);
      added(i, fields);
      appendCsvRow(bytes, fields, ',');
    }
    if (i < to) cut = true;
    return bytes;
  };
  const TakeChunk take = [&](std::size_t chunk, std::string& bytes) {
    if (cut || !writer.addCsv(bytes)) return false;
    columns.joined(chunk);
    return true;
  };
  return makeChunksInOrder(chunkCount(rows, chunks), chunkThreads(rows, chunks), make, take) &&
         !cut && writer.finish();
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
  (void)handRowsWithColumns(rowsOf(table), widthOf(table), column, resultHeadings(words),
                            resultCellsOf(results, words), gatherInto(rows));
  return rows;
}

bool writeResultRows(const std::string& path, const Table& table, const NumberColumn& column,
                     const std::vector<RowResult>& results, const MessageCatalogue& words) {
  // Paid answers: the journal that holds them goes once they are written.
  return writeRowsFrom(path, rowsOf(table), widthOf(table), column, resultHeadings(words),
                       resultCellsOf(results, words), Durability::OnDisk);
}

std::vector<Cell> checkHeadings(const MessageCatalogue& words) {
  std::vector<Cell> headings;
  for (const MessageId id : kCheckHeadings) headings.push_back(textCell(words.text(id)));
  return headings;
}

void CheckTexts::make(const NumberCheck& check, std::string_view number, int today,
                      std::string_view note, const MessageCatalogue& words) {
  const std::string_view yes = words.words(MessageId::CellYes);
  const std::string_view no = words.words(MessageId::CellNo);
  texts_[0] = check.valid ? yes : no;
  texts_[1] = check.digits == 18 ? (check.checkRight ? yes : no) : std::string_view();
  birthday_.assign(check.birthday);
  texts_[2] = birthday_;
  age_ = -1;
  ageText_.clear();
  if (check.birthday.size() == 10) {
    // YYYY-MM-DD as YYYYMMDD: the difference of two such dates, in ten thousands, is the age.
    int birth = 0;
    for (const char c : check.birthday) {
      if (c != '-') birth = birth * 10 + (c - '0');
    }
    age_ = (today - birth) / 10000;
    char digits[12];
    const auto made = std::to_chars(std::begin(digits), std::end(digits), age_);
    ageText_.assign(digits, made.ptr);
  }
  texts_[3] = ageText_;
  texts_[4] = check.digits == 0 ? std::string_view() : sexWord(check.sex);
  if (check.digits == 18 && check.checkRight) {
    eighteen_.assign(number);
    if (eighteen_.back() == 'x') eighteen_.back() = 'X';
  } else {
    eighteen_.assign(check.eighteenDigits);
  }
  texts_[5] = eighteen_;
  note_.assign(note);
  texts_[6] = note_;
}

void CheckTexts::appendTo(std::vector<std::string_view>& texts) const {
  texts.insert(texts.end(), std::begin(texts_), std::end(texts_));
}

void appendCheckCells(const NumberCheck& check, std::string number, int today, std::string note,
                      const MessageCatalogue& words, std::vector<Cell>& cells) {
  // The texts' room serves every row a thread makes.
  static thread_local CheckTexts texts;
  texts.make(check, number, today, note, words);
  for (std::size_t i = 0; i < CheckTexts::kCount; ++i) {
    // The cells are made in place, as textCell makes them: a list makes millions.
    Cell& cell = cells.emplace_back();
    if (texts.texts_[i].empty()) continue;
    cell.kind = CellKind::Text;
    cell.text.assign(texts.texts_[i]);
  }
  if (texts.age() >= 0) {
    Cell& age = cells[cells.size() - CheckTexts::kCount + 3];
    age.kind = CellKind::Number;
    age.number = texts.age();
  }
}

bool writeResults(const std::string& path, const std::vector<std::vector<Cell>>& rows) {
  // The writer refuses a row past the sheet's grid, and then leaves the target as it was.
  TableWriter writer(path, tableFormatOf(path));
  for (const std::vector<Cell>& row : rows) {
    if (!writer.add(row)) return false;
  }
  return writer.finish();
}

}  // namespace idq
