#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/batch/BatchPlan.h"
#include "app/batch/BatchRun.h"
#include "app/batch/Journal.h"
#include "app/batch/ListResults.h"
#include "app/batch/ListTable.h"
#include "app/query/MessageCatalogue.h"
#include "app/table/Table.h"

namespace idq {

class Settings;

// What a start would pay for, counted before anything is sent.
struct ListCost {
  // Rows below the header.
  std::size_t rows = 0;
  // Distinct numbers a start sends, each paid for once.
  std::size_t toPay = 0;
  // Distinct numbers whose answers are at hand already (the journal, a run before).
  std::size_t answered = 0;
  // Rows that repeat a number above them and are never paid for again.
  std::size_t repeats = 0;
  // Rows not looked up, by why: a number refused by the card-number rule, a cell with no
  // number, a number the spreadsheet could not hold.
  std::size_t wrongNumber = 0;
  std::size_t noNumber = 0;
  std::size_t inexactNumber = 0;
};

// Rows whose results changed, as the run gives them to the window.
struct ListUpdate {
  // Index among the rows below the header, and its new result.
  std::vector<std::pair<std::size_t, RowResult>> rows;
  // Answers paid for in this run so far, and distinct numbers finished of those it sends.
  std::size_t paid = 0;
  std::size_t finished = 0;
  // An answer could not be kept in the journal.
  bool journalFailed = false;
};

enum class ListEnd { Finished, Stopped, CodeRefused, GaveNothing, Silent };

struct ListOutcome {
  ListEnd end = ListEnd::Finished;
  // The status with which the service refused the code.
  int refusedStatus = 0;
};

// A table's rows looked up as idcard-lookup -i -o looks them up: each distinct number once,
// none the rule refuses, each paid answer in the journal before it counts, the same result
// columns. No Qt: the window shows what this gives.
class ListRun final : private BatchEvents {
 public:
  // The table must outlive the run.
  ListRun(const Table& table, NumberColumn column, MessageLanguage language);

  [[nodiscard]] const NumberColumn& column() const { return column_; }
  // One result per row below the header; a row not looked up is marked with why.
  [[nodiscard]] const std::vector<RowResult>& results() const { return results_; }
  // The key of each row in the table's journal.
  [[nodiscard]] std::vector<std::string> journalNumbers() const;
  // Distinct numbers of this table that `journal` answers.
  [[nodiscard]] std::size_t answersIn(const Journal& journal) const;
  // Keeps the journal for the run; with `useAnswers` its answers fill their rows and are not
  // paid for again.
  void takeJournal(Journal journal, bool useAnswers);
  [[nodiscard]] Journal& journal() { return journal_; }

  [[nodiscard]] ListCost cost() const;

  // Looks up what cost() counts to pay for, on the calling thread, until done or until
  // `stopDescriptor` (an eventfd) can be read: then those under way finish and are kept.
  // `update` is called on this thread after each group of answers.
  [[nodiscard]] ListOutcome run(const Settings& settings, const FetchMaker& makeFetch, int jobs,
                                int stopDescriptor,
                                const std::function<void(const ListUpdate&)>& update);

  // Whether every row has a result that a later run would not look up again.
  [[nodiscard]] bool everyRowFinal() const;

 private:
  std::string numberOf(std::size_t number) override;
  bool done(std::size_t number, const BatchAnswer& answer) override;
  void settled() override;
  StopRequest stopRequested() override;

  // Gives the answer of a distinct number's first entry to it and every row that repeats it.
  void answer(std::uint32_t entry, const BatchAnswer& answer, ListUpdate* update);
  [[nodiscard]] bool needsLookup(std::uint32_t entry) const;

  NumberColumn column_;
  MessageCatalogue words_;
  std::vector<ListRow> rows_;
  BatchPlan plan_;
  std::vector<RowResult> results_;
  std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> repeats_;
  Journal journal_;

  // During a run.
  std::vector<std::uint32_t> toLookUp_;
  std::vector<std::pair<std::uint32_t, BatchAnswer>> pending_;
  std::vector<std::pair<std::string, BatchAnswer>> unrecorded_;
  const std::function<void(const ListUpdate&)>* update_ = nullptr;
  int stopDescriptor_ = -1;
  std::size_t paid_ = 0;
  std::size_t finished_ = 0;
  int silent_ = 0;
  ListOutcome outcome_;
};

}  // namespace idq
