#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch/ListResults.h"
#include "app/lookup/LookupInput.h"
#include "app/lookup/LookupRun.h"
#include "app/lookup/LookupTable.h"

namespace idq {

class LookupWords;

// --check: what each number says of itself, with no lookup and no settings. A block (or JSON
// line) per number on `out`, written in blocks of kCheckBlockBytes; the summary on `err` when
// there is more than one number: how many are valid, and how many distinct ones a lookup
// would pay for. Gives 0 when every number is valid, 1 otherwise, 4 when the output could not
// be written (it stops at the first write that fails).
constexpr std::size_t kCheckBlockBytes = 64 * 1024;

// The numbers given as arguments, or a table's rows.
[[nodiscard]] int runChecks(const std::vector<LookupInput>& inputs, OutputForm form,
                            const LookupWords& words, std::FILE* out, std::FILE* err);

// A table's rows: with `outputPath` not empty the table is written there with the check's
// columns at its right (CSV by the name's ending, else .xlsx) instead of blocks. A text table
// kept as its text and written as CSV is made `chunks` at a time on several threads when it
// fills more than one: the same bytes and summary.
[[nodiscard]] int runTableCheck(TableInput table, const std::string& outputPath, OutputForm form,
                                const LookupWords& words, std::FILE* out, std::FILE* err,
                                const RecordChunks& chunks = {});

// The numbers of `in`, one per line, each checked and written as it comes: memory grows with
// the distinct numbers, not the lines.
[[nodiscard]] int runCheckStream(std::FILE* in, OutputForm form, const LookupWords& words,
                                 std::FILE* out, std::FILE* err);

}  // namespace idq
