#include "app/batch/ListRun.h"

#include <unistd.h>

#include <string_view>

#include "app/batch/CellNumber.h"
#include "app/batch/RowWords.h"
#include "app/query/CardNumber.h"

namespace idq {
namespace {

BatchPlan planOf(const std::vector<ListRow>& rows) {
  return BatchPlan(
      rows.size(), [&rows](std::size_t i) { return std::string_view(rows[i].number.number); },
      [&rows, today = todayYmd()](std::size_t i) {
        const CellNumber& number = rows[i].number;
        return number.fault != NumberFault::None
                   ? number.fault
                   : lookupFault(number.number, FormRule::CardForm, today);
      });
}

std::vector<ListRow> sentRows(const Table& table, const NumberColumn& column) {
  std::vector<ListRow> rows = listRows(table, column);
  for (ListRow& row : rows) row.number.number = listNumber(row.number);
  return rows;
}

}  // namespace

ListRun::ListRun(const Table& table, NumberColumn column, MessageLanguage language)
    : column_(column),
      words_(language),
      rows_(sentRows(table, column_)),
      plan_(planOf(rows_)),
      results_(rows_.size()) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const BatchPlan::Entry& entry = plan_.entry(i);
    if (plan_.isRepeat(i)) repeats_[entry.first].push_back(static_cast<std::uint32_t>(i));
    if (entry.fault == NumberFault::None) continue;
    results_[i] = {MessageId::ResultNotLookedUp,
                   {},
                   rowNote(words_, rows_[i].number.cleaning, refusalWords(words_, entry.fault), 0)};
  }
}

std::vector<std::string> ListRun::journalNumbers() const {
  std::vector<std::string> numbers;
  numbers.reserve(rows_.size());
  for (const ListRow& row : rows_) {
    numbers.push_back(journalNumber(row.number.number, row.number.fault));
  }
  return numbers;
}

std::size_t ListRun::answersIn(const Journal& journal) const {
  std::size_t count = 0;
  for (const std::uint32_t entry : plan_.distinct()) {
    count += journal.answers().count(rows_[entry].number.number);
  }
  return count;
}

void ListRun::takeJournal(Journal journal, bool useAnswers) {
  journal_ = std::move(journal);
  if (!useAnswers) return;
  for (const std::uint32_t entry : plan_.distinct()) {
    const auto kept = journal_.answers().find(rows_[entry].number.number);
    if (kept != journal_.answers().end()) answer(entry, kept->second, nullptr);
  }
}

bool ListRun::needsLookup(std::uint32_t entry) const {
  // As a later command-line run would: a failure or an empty balance is tried anew.
  const MessageId result = results_[entry].result;
  return result == MessageId::ResultNotYet || result == MessageId::ResultFailed ||
         result == MessageId::ResultNothing;
}

ListCost ListRun::cost() const {
  ListCost cost;
  cost.rows = rows_.size();
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    const BatchPlan::Entry& entry = plan_.entry(i);
    switch (entry.fault) {
      case NumberFault::None:
        if (plan_.isRepeat(i)) {
          ++cost.repeats;
        } else if (needsLookup(static_cast<std::uint32_t>(i))) {
          ++cost.toPay;
        } else {
          ++cost.answered;
        }
        break;
      case NumberFault::NoNumber:
        ++cost.noNumber;
        break;
      case NumberFault::InexactNumber:
        ++cost.inexactNumber;
        break;
      default:
        ++cost.wrongNumber;
        break;
    }
  }
  return cost;
}

bool ListRun::everyRowFinal() const {
  for (const std::uint32_t entry : plan_.distinct()) {
    if (needsLookup(entry)) return false;
  }
  return true;
}

ListOutcome ListRun::run(const Settings& settings, const FetchMaker& makeFetch, int jobs,
                         int stopDescriptor, const std::function<void(const ListUpdate&)>& update) {
  toLookUp_.clear();
  for (const std::uint32_t entry : plan_.distinct()) {
    if (needsLookup(entry)) toLookUp_.push_back(entry);
  }
  update_ = &update;
  stopDescriptor_ = stopDescriptor;
  paid_ = 0;
  finished_ = 0;
  silent_ = 0;
  outcome_ = {};
  BatchOptions options;
  options.jobs = jobs;
  options.stopDescriptor = stopDescriptor;
  const BatchEnd end = runBatch(settings, toLookUp_.size(), options, makeFetch, *this);
  if (end != BatchEnd::Finished && outcome_.end == ListEnd::Finished) {
    outcome_.end = ListEnd::Stopped;
  }
  update_ = nullptr;
  return outcome_;
}

std::string ListRun::numberOf(std::size_t number) { return rows_[toLookUp_[number]].number.number; }

bool ListRun::done(std::size_t number, const BatchAnswer& answer) {
  if (answer.status() != 0) ++paid_;
  ++finished_;
  silent_ = answer.status() == 0 && answer.end() == QueryEnd::Failed ? silent_ + 1 : 0;
  const auto stopWith = [this](ListEnd end) {
    if (outcome_.end == ListEnd::Finished) outcome_.end = end;
  };
  if (silent_ >= kMostSilentLookups) stopWith(ListEnd::Silent);
  if (answer.end() == QueryEnd::Notice) stopWith(ListEnd::GaveNothing);
  if (answer.refusesTheCode()) {
    outcome_.refusedStatus = answer.status();
    stopWith(ListEnd::CodeRefused);
  }
  const std::uint32_t entry = toLookUp_[number];
  // Only an answer worth having again is kept.
  if (journal_.isOpen() && (answer.end() == QueryEnd::Shown || answer.end() == QueryEnd::Heading)) {
    unrecorded_.emplace_back(rows_[entry].number.number, answer);
  }
  pending_.emplace_back(entry, answer);
  return outcome_.end == ListEnd::Finished;
}

void ListRun::settled() {
  if (pending_.empty()) return;
  ListUpdate update;
  // On disk before it counts as done, so that nothing shown is lost to a crash.
  if (!unrecorded_.empty() && !journal_.record(unrecorded_)) update.journalFailed = true;
  unrecorded_.clear();
  for (const auto& [entry, answer] : pending_) this->answer(entry, answer, &update);
  pending_.clear();
  update.paid = paid_;
  update.finished = finished_;
  if (update_ != nullptr && *update_) (*update_)(update);
}

BatchEvents::StopRequest ListRun::stopRequested() {
  std::uint64_t count = 0;
  if (stopDescriptor_ < 0 || read(stopDescriptor_, &count, sizeof count) != sizeof count) {
    return StopRequest::None;
  }
  return StopRequest::AfterThoseUnderWay;
}

void ListRun::answer(std::uint32_t entry, const BatchAnswer& answer, ListUpdate* update) {
  const std::string why =
      answer.end() == QueryEnd::Failed
          ? words_.lookupFailed(answer.failureKind(), answer.status(), answer.failureLimit())
          : std::string();
  const auto give = [&](std::uint32_t row, const std::string& note) {
    results_[row] = {resultOf(answer.end()), answer.values(), note};
    if (update != nullptr) update->rows.emplace_back(row, results_[row]);
  };
  give(entry, rowNote(words_, rows_[entry].number.cleaning, why, 0));
  const auto repeats = repeats_.find(entry);
  if (repeats == repeats_.end()) return;
  for (const std::uint32_t row : repeats->second) {
    give(row, rowNote(words_, rows_[row].number.cleaning, std::string(), rows_[entry].row));
  }
}

}  // namespace idq
