#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/batch/BatchAnswer.h"
#include "app/batch/ListTable.h"
#include "app/query/CardNumber.h"
#include "app/query/MessageCatalogue.h"
#include "app/table/Table.h"
#include "app/table/TableWriter.h"
#include "text/Text.h"

namespace idq {

// What a list's row gets in the columns added at its right.
struct RowResult {
  // ResultShown, ResultHeading, ResultNotLookedUp, ResultFailed, ResultNothing or ResultNotYet.
  MessageId result = MessageId::ResultNotYet;
  // The nine field values (GBK) when shown.
  std::vector<Text> values;
  // Why it was not looked up or failed, the row it repeats, the cleaning done.
  std::string note;
};

// The result word of an answer.
[[nodiscard]] MessageId resultOf(QueryEnd end);

// The table as it came, every row in its order with its cells as they were (padded to the
// widest row), and the result columns at the right, headed in the catalogue's language: the
// first row is the table's header when it has one, else a row of its own. `results` holds one
// per row below the header.
[[nodiscard]] std::vector<std::vector<Cell>> resultRows(const Table& table,
                                                        const NumberColumn& column,
                                                        const std::vector<RowResult>& results,
                                                        const MessageCatalogue& words);

// The same rows written to `path` as writeResults writes them, made and written one at a time
// so they are never all held. False on failure, with nothing half-written left.
[[nodiscard]] bool writeResultRows(const std::string& path, const Table& table,
                                   const NumberColumn& column,
                                   const std::vector<RowResult>& results,
                                   const MessageCatalogue& words);

// The headings of the result columns, in the catalogue's language.
[[nodiscard]] std::vector<Cell> resultHeadings(const MessageCatalogue& words);
// One row's cells in the result columns.
[[nodiscard]] std::vector<Cell> resultCells(const RowResult& result, const MessageCatalogue& words);

// The table as it came, every row in its order with its cells as they were (padded to the
// widest row), and columns added at the right: `headings` head them, in the first row (the
// table's header when it has one, else a row of its own), and `addedCells(i, cells)` appends
// the cells of the i-th row below the header to `cells`, which holds that row's own cells
// (padded), called in row order; written to `path` as writeResults
// writes rows, but `durability` as the caller asks. Each row is made, written and dropped in
// turn, its cells moved out of `table` (a caller done with it hands it over), so neither table
// is ever held whole. False on failure, with nothing half-written left.
using AddedCells = std::function<void(std::size_t, std::vector<Cell>&)>;
[[nodiscard]] bool writeRowsWithColumns(const std::string& path, Table table,
                                        const NumberColumn& column,
                                        const std::vector<Cell>& headings,
                                        const AddedCells& addedCells, Durability durability);

// The same for a text table taken a record at a time, never held as cells: `width` is its
// widest record's (ColumnSurvey's width). False too when the records pass the cell limit.
[[nodiscard]] bool writeRecordsWithColumns(const std::string& path, const TableText& text,
                                           std::size_t width, const NumberColumn& column,
                                           const std::vector<Cell>& headings,
                                           const AddedCells& addedCells, Durability durability);

// How a text table's rows are cut to be made on several threads: `rows` rows below the header a
// chunk, on up to `threads` threads (0: one a core, four at most).
struct RecordChunks {
  std::size_t rows = 4096;
  std::size_t threads = 0;
};

// How many chunks `rows` rows below the header make.
[[nodiscard]] std::size_t chunkCount(std::size_t rows, const RecordChunks& chunks);
// The threads those rows are made on: 1 when they fit in one chunk, never more than the chunks.
[[nodiscard]] std::size_t chunkThreads(std::size_t rows, const RecordChunks& chunks);

// AddedCells for a row given as its cells' texts (an empty text for an Empty cell): appends the
// texts of the added cells, which must stay good until the next call.
using AddedTexts = std::function<void(std::size_t, std::vector<std::string_view>&)>;

// The columns added to the rows of a chunk: `start(chunk)`, called on the thread that makes the
// chunk before its rows, gives their AddedTexts (their index still counts from the first row
// below the header); `joined(chunk)` is called on the caller's thread in chunk order, once the
// chunk is written.
struct ChunkColumns {
  std::function<AddedTexts(std::size_t chunk)> start;
  std::function<void(std::size_t chunk)> joined;
};

// writeRecordsWithColumns to a CSV file, the rows made chunk by chunk on chunkThreads threads
// (one chunk is made on the calling thread) and written in order: the same bytes, the added
// cells given as texts. `starts` holds where each record starts in the text
// (CsvRecords' position() before it), the header's too. The first write that fails stops the
// rest, and no thread outlives the call. False on failure, and for a target that is not CSV.
[[nodiscard]] bool writeRecordChunksWithColumns(const std::string& path, const TableText& text,
                                                const std::vector<std::size_t>& starts,
                                                std::size_t width, const NumberColumn& column,
                                                const std::vector<Cell>& headings,
                                                const RecordChunks& chunks,
                                                const ChunkColumns& columns, Durability durability);

// The headings of the columns a check of the numbers adds, in the catalogue's language: valid,
// check character right, birthday, age, sex, 18-digit form, note.
[[nodiscard]] std::vector<Cell> checkHeadings(const MessageCatalogue& words);

// What a row's number says of itself under those headings, `today` YYYYMMDD: yes or no, yes
// or no for an 18-digit number (else empty), the birthday and the age in whole years when the
// birth date is real, the sex (in Chinese as the service writes it), the 18-digit form of a
// 15-digit number or of a right 18-digit one, and `note`; appended to `cells`, a list's row
// being made.
void appendCheckCells(const NumberCheck& check, std::string number, int today, std::string note,
                      const MessageCatalogue& words, std::vector<Cell>& cells);

// The texts of those cells, as appendCheckCells makes them (empty for an Empty cell), made
// again for each row in the room of the last.
class CheckTexts {
 public:
  void make(const NumberCheck& check, std::string_view number, int today, std::string_view note,
            const MessageCatalogue& words);
  // The texts, good until the next make().
  void appendTo(std::vector<std::string_view>& texts) const;
  // The age in whole years, or -1 when the birthday is not real.
  [[nodiscard]] int age() const { return age_; }

 private:
  friend void appendCheckCells(const NumberCheck&, std::string, int, std::string,
                               const MessageCatalogue&, std::vector<Cell>&);
  static constexpr std::size_t kCount = 7;
  std::string_view texts_[kCount];
  std::string birthday_;
  std::string ageText_;
  std::string eighteen_;
  std::string note_;
  int age_ = -1;
};

// The format a file of results is written in: CSV when the name ends in .csv, else .xlsx.
[[nodiscard]] TableFormat tableFormatOf(const std::string& path);
// Writes resultRows to `path` in tableFormatOf(path). False on failure, with nothing
// half-written left.
[[nodiscard]] bool writeResults(const std::string& path,
                                const std::vector<std::vector<Cell>>& rows);

}  // namespace idq
