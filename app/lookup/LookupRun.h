#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/batch/BatchRun.h"
#include "app/batch/ListTable.h"
#include "app/batch/LookupWorker.h"
#include "app/lookup/LookupInput.h"
#include "app/query/CardNumber.h"

namespace idq {

class Journal;
class LookupWords;
class Settings;

enum class OutputForm { Text, Json };

struct LookupOptions {
  OutputForm form = OutputForm::Text;
  // Lookups at once, 1 to kMaxJobs.
  int jobs = kDefaultJobs;
  FormRule rule = FormRule::CardForm;
  // For a table (its rows the inputs, in order): the table, its number column, and where to
  // write it back with the results (.csv by the name's ending, else .xlsx); empty to print.
  const Table* table = nullptr;
  NumberColumn column;
  std::string outputPath;
  // The table's journal, open, or null: its answers are not paid for again, and each new one is
  // on disk before it counts as done.
  Journal* journal = nullptr;
};

// On standard output, at most this many answers times the jobs wait behind one slow lookup:
// then no further lookup starts until it is done, so that a failing output loses no more.
constexpr int kRunAheadPerJob = 16;

// The card query, as the window runs it, for each input, up to `jobs` at once: one block (or
// JSON line) per input on `out`, in input order, each written as soon as it and all before it
// are done; the notice, warnings, progress and the summary on `err`. A number repeated is
// looked up once; one without the form of a card number is not looked up unless the rule is
// Any. The first SIGINT or SIGTERM starts no further lookup and waits for those under way; a
// second gives those up at once. Gives the exit status.
[[nodiscard]] int runLookups(const Settings& settings, const std::vector<LookupInput>& inputs,
                             const LookupOptions& options, const FetchMaker& makeFetch,
                             const LookupWords& words, std::FILE* out, std::FILE* err);

}  // namespace idq
