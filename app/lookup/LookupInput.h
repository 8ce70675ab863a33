#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/query/CardNumber.h"

namespace idq {

// One number as the operator gave it, and where it came from.
struct LookupInput {
  // The number as given; from standard input without the blanks around it. Of a number longer than
  // kMaxNumberBytes only kMaxNumberBytes + 1 bytes are kept: enough to refuse it.
  std::string number;
  // The line of standard input it stands on (from 1), or 0 for an argument.
  int line = 0;
  // Its position among the command-line arguments (from 1), or 0 for standard input.
  int argument = 0;
  // For a table: the row it stands on, as the spreadsheet numbers it (from 1), else 0; how its
  // cell was cleaned (CellCleaning); and what the cell itself says keeps it from being looked
  // up (no number, a number the spreadsheet could not hold).
  std::size_t row = 0;
  std::uint8_t cleaning = 0;
  NumberFault cellFault = NumberFault::None;
};

// The numbers of a stream, one per line: blanks (space, tab, CR) around a number are dropped
// and lines left empty are skipped. However long a line is, it costs no more memory than a
// number may hold.
[[nodiscard]] std::vector<LookupInput> readInputLines(std::FILE* stream);

// The same numbers one at a time, as they come: a stream of any length costs no more memory
// than its longest number.
class InputLines {
 public:
  explicit InputLines(std::FILE* stream) : stream_(stream) {}

  // The next number and its line; false at the end of the stream.
  bool next(LookupInput& input);

 private:
  int nextByte();

  std::FILE* stream_;
  int line_ = 0;
  bool ended_ = false;
  // The bytes read at the start while looking for a byte order mark, given out again.
  bool started_ = false;
  int pending_[3] = {0, 0, 0};
  int pendingCount_ = 0;
  int pendingAt_ = 0;
};

// An argument as a number, exactly as given (cut as readInputLines cuts a line's).
[[nodiscard]] LookupInput argumentInput(const std::string& argument, int position);

}  // namespace idq
