// --check: what each number says of itself, with no lookup.
#include "app/lookup/LookupCheck.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/batch/ListResults.h"
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
#include "app/lookup/RunOutput.h"
#include "app/query/CardNumber.h"
#include "app/query/ExitStatus.h"

namespace idq {
namespace {

// The distinct numbers seen, kept small for lists of millions: a number of the card form
// packed into 64 bits in open-addressed tables, anything else as its text. An x and an X as
// the check character are one number, as the lookup's plan takes them.
class DistinctNumbers {
 public:
  // True when `number` was not seen before.
  bool add(std::string_view number) {
    const std::uint64_t key = packed(number);
    return key == 0 ? addOther(number) : addPacked(key);
  }
  // The same for a number of the card form as packed() gives it, and for any other.
  bool addPacked(std::uint64_t key) {
    const std::uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    return parts_[hash >> (64 - kPartBits)].add(key, hash << kPartBits);
  }
  bool addOther(std::string_view number) { return others_.emplace(number).second; }

  // Starts loading the slot where `number` is looked for, so that add() finds it near: with a
  // million numbers the table is far larger than the caches.
  void prefetch(std::string_view number) const { prefetchPacked(packed(number)); }
  void prefetchPacked(std::uint64_t key) const {
    if (key == 0) return;
    const std::uint64_t hash = key * 0x9E3779B97F4A7C15ull;
    const Part& part = parts_[hash >> (64 - kPartBits)];
    if (part.slots.empty()) return;
    __builtin_prefetch(&part.slots[((hash << kPartBits) >> part.shift) & (part.slots.size() - 1)]);
  }

  // Room for about `numbers` numbers of the card form, made at once.
  void reserve(std::size_t numbers) {
    for (Part& part : parts_) part.reserve(numbers >> kPartBits);
  }

  [[nodiscard]] std::size_t size() const {
    std::size_t count = others_.size();
    for (const Part& part : parts_) count += part.count;
    return count;
  }

  // 18 digits as the first 17 times 11 plus the last (X as 10), plus 1; 15 digits with the top
  // bit set; 0 for any other number.
  static std::uint64_t packed(std::string_view number) {
    if (!hasCardForm(number)) return 0;
    const std::size_t digits = number.size() == 18 ? 17 : 15;
    std::uint64_t value = 0;
    for (std::size_t at = 0; at < digits; ++at) value = value * 10 + (number[at] - '0');
    if (digits == 15) return value | (std::uint64_t{1} << 63);
    const char last = number[17];
    return value * 11 + (last == 'X' || last == 'x' ? 10 : last - '0') + 1;
  }

 private:
  // The tables grow one at a time, so that growing costs a sixty-fourth of the memory at most
  // on top of what they hold.
  static constexpr int kPartBits = 6;

  struct Part {
    // Keys, 0 for a free slot; a power of two long, never more than three quarters full.
    std::vector<std::uint64_t> slots;
    std::size_t count = 0;
    int shift = 64;

    bool add(std::uint64_t key, std::uint64_t hash) {
      if ((count + 1) * 4 > slots.size() * 3) grow();
      if (!place(key, hash)) return false;
      ++count;
      return true;
    }

    bool place(std::uint64_t key, std::uint64_t hash) {
      const std::size_t mask = slots.size() - 1;
      for (std::size_t at = hash >> shift;; at = (at + 1) & mask) {
        if (slots[at] == key) return false;
        if (slots[at] == 0) {
          slots[at] = key;
          return true;
        }
      }
    }

    void reserve(std::size_t keys) {
      while ((keys + 1) * 4 > slots.size() * 3) grow();
    }

    void grow() {
      std::vector<std::uint64_t> old(slots.empty() ? 64 : slots.size() * 2, 0);
      old.swap(slots);
      --shift;
      if (old.empty()) shift = 58;
      for (const std::uint64_t key : old) {
        if (key != 0) (void)place(key, (key * 0x9E3779B97F4A7C15ull) << kPartBits);
      }
    }
  };

  std::array<Part, std::size_t{1} << kPartBits> parts_;
  std::unordered_set<std::string> others_;
};

// The blocks gathered and written kCheckBlockBytes at a time: a write per number would cost
// more than its check.
class BlockOutput {
 public:
  explicit BlockOutput(RunOutput& output) : output_(output) { buffer_.reserve(kCheckBlockBytes); }

  // False once a write has failed.
  bool add(const std::string& text) {
    buffer_ += text;
    return buffer_.size() < kCheckBlockBytes ? output_.failure().empty() : flush();
  }

  bool flush() {
    if (!buffer_.empty()) (void)output_.write(buffer_);
    buffer_.clear();
    return output_.failure().empty();
  }

 private:
  RunOutput& output_;
  std::string buffer_;
};

// Whether a lookup would pay for a number it has not seen before.
bool isPayable(const LookupInput& input, const NumberCheck& check) {
  return input.cellFault == NumberFault::None &&
         lookupFault(input.number, check) == NumberFault::None;
}

// A chunk's part of a run's counts, made on the chunk's thread: its counts, and its numbers in
// row order, each with whether a lookup would pay for it, for the run's tally to find which are
// new to it.
class ChunkTally {
 public:
  void add(const LookupInput& input, const NumberCheck& check) {
    ++numbers_;
    if (check.valid) ++valid_;
    if (input.cellFault == NumberFault::NoNumber) return;
    const bool payable = isPayable(input, check);
    const std::uint64_t key = DistinctNumbers::packed(input.number);
    if (key != 0) {
      packed_.push_back({key, payable});
    } else {
      others_.push_back({input.number, payable});
    }
  }

  // Its lists only grow at their ends: nothing to load ahead.
  void prefetch(const LookupInput& /*input*/) const {}

 private:
  friend class CheckTally;
  struct Packed {
    std::uint64_t key;
    bool payable;
  };
  struct Other {
    std::string number;
    bool payable;
  };

  std::size_t numbers_ = 0;
  std::size_t valid_ = 0;
  // The two kinds are never one number, so each keeps its own order.
  std::vector<Packed> packed_;
  std::vector<Other> others_;
};

// The counts of a run's summary, and its exit status.
class CheckTally {
 public:
  CheckTally() = default;
  // For about `numbers` numbers.
  explicit CheckTally(std::size_t numbers) { distinct_.reserve(numbers); }

  void add(const LookupInput& input, const NumberCheck& check) {
    ++numbers_;
    if (check.valid) ++valid_;
    // A cell without a number is no number; one the spreadsheet could not hold is never sent.
    if (input.cellFault == NumberFault::NoNumber || !distinct_.add(input.number)) return;
    if (isPayable(input, check)) ++payable_;
  }

  // Counts a chunk's rows after all those counted before: a number it shares with an earlier
  // chunk is one number, paid for as it was first seen.
  void join(const ChunkTally& chunk) {
    numbers_ += chunk.numbers_;
    valid_ += chunk.valid_;
    const std::vector<ChunkTally::Packed>& packed = chunk.packed_;
    constexpr std::size_t kAhead = 8;
    for (std::size_t i = 0; i < packed.size(); ++i) {
      if (i + kAhead < packed.size()) distinct_.prefetchPacked(packed[i + kAhead].key);
      if (distinct_.addPacked(packed[i].key) && packed[i].payable) ++payable_;
    }
    for (const ChunkTally::Other& other : chunk.others_) {
      if (distinct_.addOther(other.number) && other.payable) ++payable_;
    }
  }

  // Called ahead of add(input, ...) with time between, it makes the add cheaper.
  void prefetch(const LookupInput& input) const { distinct_.prefetch(input.number); }

  [[nodiscard]] int status() const {
    return valid_ == numbers_ ? kExitOk : kExitSomeShowedTheHeading;
  }

  // The summary is said when there was more than one number, as the lookup's is.
  void sayTo(RunOutput& output, const LookupWords& words) const {
    if (numbers_ < 2) return;
    const auto n = [](std::size_t count) { return std::to_string(count); };
    output.say(words.text(MessageId::CheckSummary, {n(numbers_), n(valid_), n(numbers_ - valid_),
                                                    n(distinct_.size()), n(payable_)}));
  }

 private:
  std::size_t numbers_ = 0;
  std::size_t valid_ = 0;
  std::size_t payable_ = 0;
  DistinctNumbers distinct_;
};

// What an input says of itself; a table's cell that holds no number (or one the spreadsheet
// could not hold) says only that.
NumberCheck checkInput(const LookupInput& input, int today) {
  if (input.cellFault == NumberFault::None) return checkNumber(input.number, today);
  NumberCheck check;
  check.fault = input.cellFault;
  return check;
}

// The block or JSON line of one input.
std::string checkText(const LookupInput& input, const NumberCheck& check, OutputForm form,
                      const LookupWords& words, bool first) {
  const std::string number = shownNumber(input.number);
  const std::string note =
      input.row > 0 ? words.rowNote(input.cleaning, words.refusal(check.fault), 0) : std::string();
  if (form == OutputForm::Json) {
    return checkJson({number, input.line, false, input.row, note}, check, faultWord(check.fault),
                     words.refusal(check.fault));
  }
  return (first ? "" : "\n") +
         words.numberHeading(visibleText(number), input.line, false, input.row) +
         words.checkLines(check);
}

int outputFailed(RunOutput& output, const LookupWords& words) {
  output.say(words.text(MessageId::OutputFailed, {output.failure()}));
  return kExitLookupFailed;
}

}  // namespace

int runChecks(const std::vector<LookupInput>& inputs, OutputForm form, const LookupWords& words,
              std::FILE* out, std::FILE* err) {
  RunOutput output(out, err, inputs.size());
  const int today = todayYmd();
  CheckTally tally;
  BlockOutput blocks(output);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const NumberCheck check = checkInput(inputs[i], today);
    tally.add(inputs[i], check);
    if (!blocks.add(checkText(inputs[i], check, form, words, i == 0))) {
      return outputFailed(output, words);
    }
  }
  if (!blocks.flush()) return outputFailed(output, words);
  tally.sayTo(output, words);
  return tally.status();
}

int runTableCheck(TableInput table, const std::string& outputPath, OutputForm form,
                  const LookupWords& words, std::FILE* out, std::FILE* err,
                  const RecordChunks& chunks) {
  if (outputPath.empty()) return runChecks(tableInputs(table), form, words, out, err);
  const std::size_t first = table.column.header ? 1 : 0;
  const std::size_t numbers = table.rows > first ? table.rows - first : 0;
  RunOutput output(out, err, numbers);
  const int today = todayYmd();
  CheckTally tally(numbers);
  const auto column = static_cast<std::size_t>(table.column.column);
  // A row's note: most rows have nothing to say, and their note is made of no words.
  const auto noteOf = [&words](const LookupInput& input, const NumberCheck& check) {
    if (input.cleaning == kCleanedNothing && check.fault == NumberFault::None) {
      return std::string();
    }
    return words.rowNote(input.cleaning, words.refusal(check.fault), 0);
  };
  // Each row's number is read from its cell as the row is written: the table is never held
  // twice.
  const auto checkRow = [&](auto& counts, std::size_t index, CellNumber number) {
    LookupInput input = tableInput(index + first + 1, std::move(number));
    counts.prefetch(input);
    NumberCheck check = checkInput(input, today);
    counts.add(input, check);
    return std::pair(std::move(input), std::move(check));
  };
  const AddedCells checkColumns = [&](std::size_t index, std::vector<Cell>& cells) {
    static const Cell kEmpty;
    auto [input, check] =
        checkRow(tally, index, cellNumber(column < cells.size() ? cells[column] : kEmpty));
    appendCheckCells(check, std::move(input.number), today, noteOf(input, check), words.catalogue(),
                     cells);
  };
  // Nothing was paid for and no journal is kept: the check is made again at no cost.
  const std::vector<Cell> headings = checkHeadings(words.catalogue());
  bool written = false;
  const auto checkFields = [&](auto& counts, CheckTexts& texts, std::size_t index,
                               std::vector<std::string_view>& fields) {
    const auto [input, check] = checkRow(counts, index, fieldNumber(fields[column]));
    texts.make(check, input.number, today, noteOf(input, check), words.catalogue());
    texts.appendTo(fields);
  };
  if (table.cells == TextCells::Kept && tableFormatOf(outputPath) == TableFormat::Csv) {
    // A text table written as CSV is made as texts; a long one in chunks on several threads,
    // each counted apart and joined in order, and a short one in one chunk on this thread,
    // counted straight.
    const bool oneChunk = chunkThreads(numbers, chunks) <= 1;
    std::vector<ChunkTally> counts(oneChunk ? 0 : chunkCount(numbers, chunks));
    ChunkColumns columns;
    columns.start = [&](std::size_t chunk) -> AddedTexts {
      return [&, chunk, texts = CheckTexts()](std::size_t index,
                                              std::vector<std::string_view>& fields) mutable {
        if (oneChunk) {
          checkFields(tally, texts, index, fields);
        } else {
          checkFields(counts[chunk], texts, index, fields);
        }
      };
    };
    columns.joined = [&](std::size_t chunk) {
      if (oneChunk) return;
      tally.join(counts[chunk]);
      counts[chunk] = ChunkTally();
    };
    written =
        writeRecordChunksWithColumns(outputPath, table.text, table.starts, table.width,
                                     table.column, headings, chunks, columns, Durability::Written);
  } else if (table.cells == TextCells::Kept) {
    written = writeRecordsWithColumns(outputPath, table.text, table.width, table.column, headings,
                                      checkColumns, Durability::Written);
  } else {
    written = writeRowsWithColumns(outputPath, std::move(table.table), table.column, headings,
                                   checkColumns, Durability::Written);
  }
  if (!written) {
    output.say(words.text(MessageId::OutputNotWritten, {outputPath}));
    return kExitLookupFailed;
  }
  tally.sayTo(output, words);
  return tally.status();
}

int runCheckStream(std::FILE* in, OutputForm form, const LookupWords& words, std::FILE* out,
                   std::FILE* err) {
  RunOutput output(out, err, 0);
  const int today = todayYmd();
  CheckTally tally;
  BlockOutput blocks(output);
  InputLines lines(in);
  bool first = true;
  for (LookupInput input; lines.next(input); first = false) {
    const NumberCheck check = checkNumber(input.number, today);
    tally.add(input, check);
    if (!blocks.add(checkText(input, check, form, words, first))) {
      return outputFailed(output, words);
    }
  }
  if (!blocks.flush()) return outputFailed(output, words);
  tally.sayTo(output, words);
  return tally.status();
}

}  // namespace idq
