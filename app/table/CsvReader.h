#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "app/table/ByteSet.h"
#include "app/table/Table.h"

namespace idq::table {

// The separator that splits the first lines most consistently into more than one field:
// ',', '\t' or ';'; '\0' when none does, for a table of one column.
[[nodiscard]] char findSeparator(std::string_view utf8);
// The records of UTF-8 text with RFC 4180 quoting, ended by CRLF, LF or CR, as rows of Text
// cells (Empty for an empty field; a blank line is a row of no cells). False, with no rows,
// when they would pass the cell limit.
[[nodiscard]] bool readCsvRows(std::string_view utf8, char separator,
                               std::vector<std::vector<Cell>>& rows);

// The bytes an unquoted field ends at: the separator ('\0' for none), CR and LF.
class FieldEnds {
 public:
  explicit FieldEnds(char separator)
      : separator_(separator),
        ends_(separator != '\0' ? ByteSet{separator, '\r', '\n'} : ByteSet{'\r', '\n'}) {}
  // Where the field at `at` ends: at a separator, a line end or the end of the text.
  [[nodiscard]] std::size_t end(std::string_view text, std::size_t at) const {
    return ends_.find(text, at);
  }
  [[nodiscard]] char separator() const { return separator_; }

 private:
  char separator_;
  ByteSet ends_;
};

// The same records one at a time, so that a long table is never held as cells; the text must
// outlive it.
class CsvRecords {
 public:
  // From the record that starts at byte `at` (0, or where position() was once).
  CsvRecords(std::string_view utf8, char separator, std::size_t at = 0)
      : utf8_(utf8), ends_(separator), at_(at) {}

  // The next record's cells in `row`, as readCsvRows gives them (the room of the cells it held
  // is used again). False after the last record, and once the records read pass the cell limit
  // (then tooLarge() says so and `row` is empty).
  bool next(std::vector<Cell>& row);
  // The same record as texts (empty for an Empty cell), good until the next call.
  bool nextFields(std::vector<std::string_view>& fields);
  [[nodiscard]] bool tooLarge() const { return tooLarge_; }
  // The byte where the next record starts.
  [[nodiscard]] std::size_t position() const { return at_; }

 private:
  template <typename OnField>
  bool scanNext(OnField&& onField);

  std::string_view utf8_;
  FieldEnds ends_;
  std::size_t at_ = 0;
  // Each row counted as one more, as the limit counts them.
  std::size_t cells_ = 0;
  bool tooLarge_ = false;
  // The texts of a record's quoted fields; a deque keeps each where it is.
  std::deque<std::string> unquoted_;
};

}  // namespace idq::table
