#include "app/lookup/LookupRun.h"

#include <pthread.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "app/batch/BatchPlan.h"
#include "app/batch/BatchRun.h"
#include "app/batch/Journal.h"
#include "app/batch/ListResults.h"
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
#include "app/lookup/RunOutput.h"
#include "app/query/CardNumber.h"
#include "app/query/CardQuery.h"
#include "app/query/ExitStatus.h"
#include "app/query/NoticeText.h"
#include "text/CodePage.h"

namespace idq {
namespace {

int statusOf(QueryEnd end) {
  switch (end) {
    case QueryEnd::Shown:
      return kExitOk;
    case QueryEnd::Heading:
      return kExitSomeShowedTheHeading;
    case QueryEnd::Notice:
      return kExitServiceGaveNothing;
    case QueryEnd::Failed:
      return kExitLookupFailed;
  }
  return kExitLookupFailed;
}

// SIGINT and SIGTERM as a descriptor to poll, for as long as this lives; the threads started
// meanwhile keep them blocked too.
class SignalWatch {
 public:
  SignalWatch() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, &previous_);
    descriptor_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    // Signals that nothing reads would be lost: then they keep their usual effect.
    if (descriptor_ < 0) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  ~SignalWatch() {
    if (descriptor_ >= 0) close(descriptor_);
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  [[nodiscard]] int descriptor() const { return descriptor_; }
  // The signal that came, or 0.
  [[nodiscard]] int take() const {
    signalfd_siginfo info{};
    if (descriptor_ < 0 || read(descriptor_, &info, sizeof info) != sizeof info) return 0;
    return static_cast<int>(info.ssi_signo);
  }

 private:
  sigset_t previous_{};
  int descriptor_ = -1;
};

enum class Stop { No, GaveNothing, CodeRefused, Silent, OutputFailed, Interrupted };

// The answers as the terminal gets them: in input order, each block written once it and all
// before it are done, with the counts of the summary.
class Batch final : public BatchEvents {
 public:
  Batch(const std::vector<LookupInput>& inputs, const LookupOptions& options,
        const LookupWords& words, RunOutput& output)
      : inputs_(inputs),
        options_(options),
        words_(words),
        output_(output),
        plan_(
            inputs.size(), [&inputs](std::size_t i) { return std::string_view(inputs[i].number); },
            [&inputs, &options, today = todayYmd()](std::size_t i) {
              const LookupInput& input = inputs[i];
              return input.cellFault != NumberFault::None
                         ? input.cellFault
                         : lookupFault(input.number, options.rule, today);
            }),
        sent_(plan_.distinct().size(), false),
        kept_(plan_.distinct().size(), Kept::No) {
    if (!options.outputPath.empty()) results_.resize(inputs.size());
    for (std::size_t distinct = 0; distinct < plan_.distinct().size(); ++distinct) {
      const std::uint32_t entry = plan_.distinct()[distinct];
      if (options.journal != nullptr) {
        const auto kept = options.journal->answers().find(inputs[entry].number);
        if (kept != options.journal->answers().end()) {
          answers_[entry] = kept->second;
          ++held_;
          ++fromJournal_;
          continue;
        }
      }
      toLookUp_.push_back(static_cast<std::uint32_t>(distinct));
    }
  }

  int run(const Settings& settings, const FetchMaker& makeFetch) {
    const SignalWatch signals;
    output_.showProgress(0);
    printReady();
    BatchOptions batchOptions;
    batchOptions.jobs = options_.jobs;
    batchOptions.stopDescriptor = signals.descriptor();
    signals_ = &signals;
    if (fromJournal_ > 0) {
      output_.say(words_.text(MessageId::JournalUsed,
                              {std::to_string(fromJournal_), options_.journal->path()}));
    }
    const BatchEnd end = runBatch(settings, toLookUp_.size(), batchOptions, makeFetch, *this);
    signals_ = nullptr;
    if (end == BatchEnd::Abandoned) stopWith(Stop::Interrupted);
    printReady();
    return finish();
  }

  std::string numberOf(std::size_t number) override { return inputs_[entryOf(number)].number; }

  // Only so many answers wait behind a slow lookup.
  bool mayStart(std::size_t /*number*/, int underWay) override {
    if (outputLosesNothing()) return true;
    return held_ + static_cast<std::size_t>(underWay) <
           static_cast<std::size_t>(kRunAheadPerJob) * static_cast<std::size_t>(options_.jobs);
  }

  // Until a block has reached standard output, one request at a time: where it cannot be
  // written (a full disk), no more than one paid answer is lost. The other jobs connect
  // meanwhile and send once it is written.
  bool sendsHeld() override { return !outputLosesNothing() && !output_.written(); }

  void started(std::size_t /*number*/) override { ++underWay_; }

  void notSent(std::size_t /*number*/) override { --underWay_; }

  bool done(std::size_t number, const BatchAnswer& answer) override {
    --underWay_;
    countSent(number);
    if (answer.status() != 0) {
      ++counts_.answered;
      kept_[toLookUp_[number]] = Kept::Answered;
    }
    // Exchanges that ended without an answer, with no answer between them.
    silent_ = answer.status() == 0 && answer.end() == QueryEnd::Failed ? silent_ + 1 : 0;
    if (silent_ >= kMostSilentLookups) stopWith(Stop::Silent);
    if (answer.end() == QueryEnd::Notice) stopWith(Stop::GaveNothing);
    if (answer.refusesTheCode()) {
      refusedStatus_ = answer.status();
      stopWith(Stop::CodeRefused);
    }
    answers_[entryOf(number)] = answer;
    // Only an answer worth having again is kept: a failure or an empty balance is tried anew.
    if (options_.journal != nullptr &&
        (answer.end() == QueryEnd::Shown || answer.end() == QueryEnd::Heading)) {
      unrecorded_.emplace_back(inputs_[entryOf(number)].number, answer);
      unrecordedDistinct_.push_back(toLookUp_[number]);
    } else {
      ++held_;
      printReady();
    }
    return stop_ == Stop::No;
  }

  void settled() override {
    if (unrecorded_.empty()) return;
    // On disk before it counts as done: printed or written only then.
    if (options_.journal->record(unrecorded_)) {
      for (const std::uint32_t distinct : unrecordedDistinct_) kept_[distinct] = Kept::Recorded;
    } else {
      output_.say(words_.text(MessageId::JournalNotWritten, {options_.journal->path()}));
    }
    held_ += unrecorded_.size();
    unrecorded_.clear();
    unrecordedDistinct_.clear();
    printReady();
  }

  StopRequest stopRequested() override {
    const int signal = signals_ != nullptr ? signals_->take() : 0;
    if (signal == 0) return StopRequest::None;
    if (signalNumber_ != 0) return StopRequest::Now;
    signalNumber_ = signal;
    stopWith(Stop::Interrupted);
    output_.say(
        words_.text(MessageId::Interrupted, {std::to_string(static_cast<std::size_t>(underWay_))}));
    return StopRequest::AfterThoseUnderWay;
  }

  void abandoned(std::size_t number) override {
    --underWay_;
    countSent(number);
    ++counts_.abandoned;
  }

 private:
  // Into a file, with a journal, nothing paid can be lost to a failing output.
  [[nodiscard]] bool outputLosesNothing() const {
    return options_.journal != nullptr && !results_.empty();
  }

  void countSent(std::size_t number) {
    const std::size_t distinct = toLookUp_[number];
    // A number the query does not send is looked up all the same, but costs nothing.
    if (!sent_[distinct] && CardQuerySends(utf8ToGbk(numberOf(number)))) ++counts_.sent;
    sent_[distinct] = true;
  }

  void markDelivered(std::uint32_t distinct) {
    if (kept_[distinct] == Kept::Answered) kept_[distinct] = Kept::Delivered;
  }

  [[nodiscard]] std::uint32_t entryOf(std::size_t number) const {
    return plan_.distinct()[toLookUp_[number]];
  }

  void stopWith(Stop stop) {
    if (stop_ == Stop::No || stop == Stop::Interrupted) stop_ = stop;
  }

  // Prints, in input order, every block whose number is done.
  void printReady() {
    while (next_ < inputs_.size()) {
      const BatchPlan::Entry& entry = plan_.entry(next_);
      if (entry.fault == NumberFault::None && answers_.find(entry.first) == answers_.end()) break;
      if (!output_.failure().empty()) break;
      print(next_);
      ++next_;
      if (!output_.failure().empty()) {
        stopWith(Stop::OutputFailed);
        output_.say(words_.text(MessageId::OutputFailed, {output_.failure()}));
        break;
      }
    }
    output_.showProgress(next_, counts_.answered);
  }

  void print(std::size_t index) {
    const LookupInput& input = inputs_[index];
    const BatchPlan::Entry& entry = plan_.entry(index);
    const bool repeat = plan_.isRepeat(index);
    const std::string number = shownNumber(input.number);
    const std::size_t repeatsRow = repeat ? inputs_[entry.first].row : 0;
    const std::string why =
        entry.fault != NumberFault::None ? words_.refusal(entry.fault)
        : !repeat && answers_.at(entry.first).end() == QueryEnd::Failed
            ? words_.catalogue().lookupFailed(answers_.at(entry.first).failureKind(),
                                              answers_.at(entry.first).status(),
                                              answers_.at(entry.first).failureLimit())
            : std::string();
    const std::string note =
        input.row > 0 ? words_.rowNote(input.cleaning, why, repeatsRow) : std::string();
    const JsonNumber jsonNumber{number, input.line, repeat, input.row, note};
    const std::string heading =
        words_.numberHeading(visibleText(number), input.line, repeat, input.row);
    const std::string where = words_.position(input.line, input.argument, input.row) + ": ";
    const std::string gap = index > 0 && options_.form == OutputForm::Text ? "\n" : "";

    if (entry.fault != NumberFault::None) {
      ++counts_.refused;
      status_ = std::max<int>(status_, kExitSomeShowedTheHeading);
      output_.say(where + words_.text(MessageId::NotLookedUp, {words_.refusal(entry.fault)}));
      if (!results_.empty()) {
        results_[index] = {MessageId::ResultNotLookedUp, {}, note};
        return;
      }
      output_.write(
          options_.form == OutputForm::Json
              ? refusedJson(jsonNumber, faultWord(entry.fault), words_.refusal(entry.fault))
              : gap + heading + words_.refusal(entry.fault) + "\n");
      return;
    }

    const BatchAnswer& answer = answers_.at(entry.first);
    if (repeat) {
      ++counts_.repeats;
    } else {
      --held_;
      countEnd(answer.end());
      if (options_.rule == FormRule::Any && input.number.size() == 18 &&
          hasCardForm(input.number) && !endsInCheckCharacter(input.number)) {
        output_.say(where + words_.text(MessageId::WrongCheckCharacter));
      }
      if (answer.end() == QueryEnd::Failed) {
        output_.say(where + words_.catalogue().lookupFailed(answer.failureKind(), answer.status(),
                                                            answer.failureLimit()));
      } else if (answer.end() == QueryEnd::Notice && !noticeShown_) {
        noticeShown_ = true;
        output_.sayRaw(resultBlock(kNoticeText));
      }
    }
    status_ = std::max(status_, statusOf(answer.end()));
    if (!results_.empty()) {
      results_[index] = {resultOf(answer.end()), answer.values(), note};
      if (!repeat) markDelivered(entry.distinct);
      const std::size_t lastUse =
          std::max<std::size_t>(entry.first, plan_.entry(entry.first).lastRepeat);
      if (index == lastUse) answers_.erase(entry.first);
      return;
    }
    const bool written =
        output_.write(options_.form == OutputForm::Json ? json(jsonNumber, answer)
                                                        : gap + heading + block(answer));
    if (written && !repeat) markDelivered(entry.distinct);
    // Once its last repeat is printed, an answer is needed no more.
    const std::size_t lastUse =
        std::max<std::size_t>(entry.first, plan_.entry(entry.first).lastRepeat);
    if (index == lastUse) answers_.erase(entry.first);
  }

  [[nodiscard]] std::string json(const JsonNumber& number, const BatchAnswer& answer) const {
    std::vector<FieldRead> reads;
    if (answer.end() == QueryEnd::Shown) {
      const std::vector<Text> values = answer.values();
      for (std::size_t field = 0; field < values.size(); ++field) {
        reads.push_back({CardQueryFieldPath(field), values[field]});
      }
    }
    if (answer.end() != QueryEnd::Failed) return resultJson(number, reads);
    return resultJson(number, reads, failureWord(answer.failureKind()),
                      words_.catalogue().fetchFailure(answer.failureKind(), answer.status(),
                                                      answer.failureLimit()));
  }

  // The label as the window shows it, each value with its line breaks made visible so that
  // one answer prints one block.
  static std::string block(const BatchAnswer& answer) {
    if (answer.end() != QueryEnd::Shown) return resultBlock(CardQueryHeading());
    std::vector<Text> values = answer.values();
    for (Text& value : values) value = visibleValue(value);
    return resultBlock(CardQueryAnswerText(values));
  }

  // Whether every row was delivered with a result that a later run would not look up again.
  [[nodiscard]] bool everyRowFinal() const {
    for (std::size_t index = 0; index < inputs_.size(); ++index) {
      if (results_.empty() ? index >= next_ : results_[index].result == MessageId::ResultNotYet) {
        return false;
      }
    }
    return output_.failure().empty();
  }

  bool writeTable() const {
    return writeResultRows(options_.outputPath, *options_.table, options_.column, results_,
                           words_.catalogue());
  }

  void countEnd(QueryEnd end) {
    switch (end) {
      case QueryEnd::Shown:
        ++counts_.shown;
        break;
      case QueryEnd::Heading:
        ++counts_.heading;
        break;
      case QueryEnd::Notice:
        ++counts_.gaveNothing;
        break;
      case QueryEnd::Failed:
        ++counts_.failed;
        break;
    }
  }

  int finish() {
    counts_.numbers = inputs_.size();
    counts_.distinct = plan_.distinct().size();
    // A table written back keeps every answer that came, whatever stopped the run before it.
    if (!results_.empty()) {
      for (std::size_t index = next_; index < inputs_.size(); ++index) {
        const BatchPlan::Entry& entry = plan_.entry(index);
        if (entry.fault != NumberFault::None || answers_.count(entry.first) != 0) print(index);
      }
    }
    const auto kept = [this](std::size_t index) {
      return results_.empty() ? index < next_ : results_[index].result != MessageId::ResultNotYet;
    };
    // What was sent is counted as sent, printed or not; only what never was is "not looked up".
    std::size_t left = 0;
    for (std::size_t index = 0; index < inputs_.size(); ++index) {
      if (kept(index)) continue;
      const BatchPlan::Entry& entry = plan_.entry(index);
      if (entry.fault == NumberFault::None && !plan_.isRepeat(index) && sent_[entry.distinct]) {
        continue;
      }
      ++left;
    }
    counts_.notLookedUp = left;
    const auto lostOf = [this](bool delivered) {
      std::size_t safe = 0;
      for (const Kept state : kept_) {
        safe += state == Kept::Recorded || (delivered && state == Kept::Delivered) ? 1 : 0;
      }
      return counts_.answered > safe ? counts_.answered - safe : 0;
    };
    counts_.lost = lostOf(true);
    output_.clearProgress();
    if (stop_ == Stop::GaveNothing && left > 0) {
      output_.say(words_.text(MessageId::StoppedWithNumbersLeft, {std::to_string(left)}));
    }
    if (stop_ == Stop::Silent) {
      output_.say(words_.text(MessageId::ServiceSilent,
                              {std::to_string(kMostSilentLookups), std::to_string(left)}));
      status_ = std::max<int>(status_, kExitLookupFailed);
    }
    if (!results_.empty() && !writeTable()) {
      output_.say(words_.text(MessageId::OutputNotWritten, {options_.outputPath}));
      status_ = std::max<int>(status_, kExitLookupFailed);
      counts_.lost = lostOf(false);
    } else if (options_.journal != nullptr && left == 0 && stop_ == Stop::No && everyRowFinal()) {
      // Every row has its final result where the user keeps it: the journal has done its work.
      (void)options_.journal->remove();
    }
    if (stop_ == Stop::CodeRefused) status_ = std::max<int>(status_, kExitCodeRefused);
    if (stop_ == Stop::CodeRefused && left > 0) {
      output_.say(words_.text(MessageId::StoppedCodeRefused,
                              {std::to_string(refusedStatus_), std::to_string(left)}));
    }
    if (inputs_.size() > 1 || stop_ == Stop::Interrupted) {
      output_.say(words_.summary(counts_));
    }
    if (stop_ == Stop::OutputFailed) status_ = std::max<int>(status_, kExitLookupFailed);
    if (signalNumber_ != 0) return kExitInterrupted + signalNumber_;
    return status_;
  }

  const std::vector<LookupInput>& inputs_;
  const LookupOptions& options_;
  const LookupWords& words_;
  RunOutput& output_;
  BatchPlan plan_;
  // Which distinct numbers were sent at least once.
  std::vector<bool> sent_;
  std::unordered_map<std::uint32_t, BatchAnswer> answers_;
  const SignalWatch* signals_ = nullptr;
  // Answers done and not yet printed.
  std::size_t held_ = 0;
  int underWay_ = 0;
  std::size_t next_ = 0;
  Stop stop_ = Stop::No;
  int signalNumber_ = 0;
  int refusedStatus_ = 0;
  int silent_ = 0;
  // A table's rows, when it is written back.
  std::vector<RowResult> results_;
  // The distinct numbers to look up, those in the journal left out; and answers waiting to be
  // written into it.
  std::vector<std::uint32_t> toLookUp_;
  std::size_t fromJournal_ = 0;
  std::vector<std::pair<std::string, BatchAnswer>> unrecorded_;
  std::vector<std::uint32_t> unrecordedDistinct_;
  // Where each distinct number's paid answer is: nowhere yet (or none came), or printed or
  // written into the table, or in the journal (which may be printed too).
  enum class Kept : std::uint8_t { No, Answered, Delivered, Recorded };
  std::vector<Kept> kept_;

  bool noticeShown_ = false;
  int status_ = kExitOk;
  LookupCounts counts_;
};

}  // namespace

int runLookups(const Settings& settings, const std::vector<LookupInput>& inputs,
               const LookupOptions& options, const FetchMaker& makeFetch, const LookupWords& words,
               std::FILE* out, std::FILE* err) {
  RunOutput output(out, err, inputs.size());
  Batch batch(inputs, options, words, output);
  return batch.run(settings, makeFetch);
}

}  // namespace idq
