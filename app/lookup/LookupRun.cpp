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
#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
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

// A number as a block or a JSON line shows it: cut where it is too long to be one.
std::string shownNumber(const std::string& number) {
  return number.size() > kMaxNumberBytes ? number.substr(0, kMaxNumberBytes) + "..." : number;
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

// Standard output and standard error for a run: a progress line on a terminal's standard
// error, cleared before anything else is written and drawn again after.
class RunOutput {
 public:
  RunOutput(std::FILE* out, std::FILE* err, std::size_t total)
      : out_(out), err_(err), total_(total), progress_(isatty(fileno(err)) == 1) {}

  // False, with why, once a write has failed: nothing more is written there.
  bool write(const std::string& text) {
    if (!failure_.empty()) return false;
    clearProgress();
    errno = 0;
    const bool written =
        std::fwrite(text.data(), 1, text.size(), out_) == text.size() && std::fflush(out_) == 0;
    if (!written) failure_ = std::strerror(errno != 0 ? errno : EIO);
    written_ = written_ || written;
    return written;
  }
  // Whether a write has reached standard output yet.
  [[nodiscard]] bool written() const { return written_; }
  [[nodiscard]] const std::string& failure() const { return failure_; }

  void say(const std::string& line) {
    clearProgress();
    const std::string text = errorLine(line);
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fflush(err_);
  }
  void sayRaw(const std::string& text) {
    clearProgress();
    std::fwrite(text.data(), 1, text.size(), err_);
    std::fflush(err_);
  }

  void showProgress(std::size_t done) {
    if (!progress_ || (shownWidth_ > 0 && done == shownDone_)) return;
    clearProgress();
    shownDone_ = done;
    const std::string line = "\r" + std::to_string(done) + "/" + std::to_string(total_);
    std::fwrite(line.data(), 1, line.size(), err_);
    std::fflush(err_);
    shownWidth_ = line.size() - 1;
  }
  void clearProgress() {
    if (shownWidth_ == 0) return;
    const std::string blank = "\r" + std::string(shownWidth_, ' ') + "\r";
    std::fwrite(blank.data(), 1, blank.size(), err_);
    std::fflush(err_);
    shownWidth_ = 0;
  }

 private:
  std::FILE* out_;
  std::FILE* err_;
  std::size_t total_;
  bool progress_;
  std::size_t shownWidth_ = 0;
  std::size_t shownDone_ = 0;
  std::string failure_;
  bool written_ = false;
};

enum class Stop { No, GaveNothing, CodeRefused, OutputFailed, Interrupted };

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
            options.rule),
        sent_(plan_.distinct().size(), false) {}

  int run(const Settings& settings, const FetchMaker& makeFetch) {
    const SignalWatch signals;
    output_.showProgress(0);
    printReady();
    BatchOptions batchOptions;
    batchOptions.jobs = options_.jobs;
    batchOptions.stopDescriptor = signals.descriptor();
    signals_ = &signals;
    const BatchEnd end =
        runBatch(settings, plan_.distinct().size(), batchOptions, makeFetch, *this);
    signals_ = nullptr;
    if (end == BatchEnd::Abandoned) stopWith(Stop::Interrupted);
    printReady();
    return finish();
  }

  std::string numberOf(std::size_t number) override {
    return inputs_[plan_.distinct()[number]].number;
  }

  // Until a block has reached standard output, one lookup at a time: where it cannot be
  // written (a full disk), no more than one paid answer is lost. After that, only so many
  // answers wait behind a slow lookup.
  bool mayStart(std::size_t /*number*/, int underWay) override {
    if (!output_.written()) return underWay == 0;
    return held_ + static_cast<std::size_t>(underWay) <
           static_cast<std::size_t>(kRunAheadPerJob) * static_cast<std::size_t>(options_.jobs);
  }

  void started(std::size_t number) override {
    // A number the query does not send is looked up all the same, but costs nothing.
    if (!sent_[number] && CardQuerySends(utf8ToGbk(numberOf(number)))) ++counts_.sent;
    sent_[number] = true;
    ++underWay_;
  }

  bool done(std::size_t number, const BatchAnswer& answer) override {
    --underWay_;
    if (answer.status() != 0) ++counts_.answered;
    if (answer.end() == QueryEnd::Notice) stopWith(Stop::GaveNothing);
    if (answer.refusesTheCode()) {
      refusedStatus_ = answer.status();
      stopWith(Stop::CodeRefused);
    }
    answers_[plan_.distinct()[number]] = answer;
    ++held_;
    printReady();
    return stop_ == Stop::No;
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

  void abandoned(std::size_t /*number*/) override {
    --underWay_;
    ++counts_.abandoned;
  }

 private:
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
    output_.showProgress(next_);
  }

  void print(std::size_t index) {
    const LookupInput& input = inputs_[index];
    const BatchPlan::Entry& entry = plan_.entry(index);
    const bool repeat = plan_.isRepeat(index);
    const std::string number = shownNumber(input.number);
    const JsonNumber jsonNumber{number, input.line, repeat};
    const std::string heading = words_.numberHeading(visibleText(number), input.line, repeat);
    const std::string where = words_.position(input.line, input.argument) + ": ";
    const std::string gap = index > 0 && options_.form == OutputForm::Text ? "\n" : "";

    if (entry.fault != NumberFault::None) {
      ++counts_.refused;
      status_ = std::max<int>(status_, kExitSomeShowedTheHeading);
      output_.say(where + words_.text(MessageId::NotLookedUp, {words_.refusal(entry.fault)}));
      const std::string reason = faultReason(entry.fault);
      output_.write(options_.form == OutputForm::Json
                        ? refusedJson(jsonNumber, reason)
                        : gap + heading + words_.refusal(entry.fault) + "\n");
      return;
    }

    const BatchAnswer& answer = answers_.at(entry.first);
    if (repeat) {
      ++counts_.repeats;
    } else {
      --held_;
      countEnd(answer.end());
      if (input.number.size() == 18 && hasCardForm(input.number) &&
          !endsInCheckCharacter(input.number)) {
        output_.say(where + words_.text(MessageId::WrongCheckCharacter));
      }
      if (answer.end() == QueryEnd::Failed) {
        output_.say(where + words_.text(MessageId::LookupFailed, {answer.failure()}));
      } else if (answer.end() == QueryEnd::Notice && !noticeShown_) {
        noticeShown_ = true;
        output_.sayRaw(resultBlock(kNoticeText));
      }
    }
    status_ = std::max(status_, statusOf(answer.end()));
    const bool written =
        output_.write(options_.form == OutputForm::Json ? json(jsonNumber, answer)
                                                        : gap + heading + block(answer));
    // Only an answer that came is paid for, and so only such an answer can be lost.
    if (written && !repeat && answer.status() != 0) ++printedAnswers_;
    // Once its last repeat is printed, an answer is needed no more.
    const std::size_t lastUse =
        std::max<std::size_t>(entry.first, plan_.entry(entry.first).lastRepeat);
    if (index == lastUse) answers_.erase(entry.first);
  }

  static std::string json(const JsonNumber& number, const BatchAnswer& answer) {
    std::vector<FieldRead> reads;
    if (answer.end() == QueryEnd::Shown) {
      const std::vector<Text> values = answer.values();
      for (std::size_t field = 0; field < values.size(); ++field) {
        reads.push_back({CardQueryFieldPath(field), values[field]});
      }
    }
    return resultJson(number, reads, answer.end() == QueryEnd::Failed ? answer.failure() : "");
  }

  // The label as the window shows it, each value with its line breaks made visible so that
  // one answer prints one block.
  static std::string block(const BatchAnswer& answer) {
    if (answer.end() != QueryEnd::Shown) return resultBlock(CardQueryHeading());
    std::vector<Text> values = answer.values();
    for (Text& value : values) value = visibleValue(value);
    return resultBlock(CardQueryAnswerText(values));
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
    // What was sent is counted as sent, printed or not; only what never was is "not looked up".
    std::size_t left = 0;
    for (std::size_t index = next_; index < inputs_.size(); ++index) {
      const BatchPlan::Entry& entry = plan_.entry(index);
      if (entry.fault == NumberFault::None && !plan_.isRepeat(index) && sent_[entry.distinct]) {
        continue;
      }
      ++left;
    }
    counts_.notLookedUp = left;
    counts_.lost = counts_.answered - printedAnswers_;
    output_.clearProgress();
    if (stop_ == Stop::GaveNothing && left > 0) {
      output_.say(words_.text(MessageId::StoppedWithNumbersLeft, {std::to_string(left)}));
    }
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
  std::size_t printedAnswers_ = 0;
  int underWay_ = 0;
  std::size_t next_ = 0;
  Stop stop_ = Stop::No;
  int signalNumber_ = 0;
  int refusedStatus_ = 0;
  bool noticeShown_ = false;
  int status_ = kExitOk;
  LookupCounts counts_;
};

int today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

}  // namespace

int runLookups(const Settings& settings, const std::vector<LookupInput>& inputs,
               const LookupOptions& options, const FetchMaker& makeFetch, const LookupWords& words,
               std::FILE* out, std::FILE* err) {
  RunOutput output(out, err, inputs.size());
  Batch batch(inputs, options, words, output);
  return batch.run(settings, makeFetch);
}

int runChecks(const std::vector<LookupInput>& inputs, OutputForm form, const LookupWords& words,
              std::FILE* out, std::FILE* err) {
  RunOutput output(out, err, inputs.size());
  const int day = today();
  int status = kExitOk;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const LookupInput& input = inputs[i];
    const NumberCheck check = checkNumber(input.number, day);
    if (!check.valid) status = kExitSomeShowedTheHeading;
    const std::string number = shownNumber(input.number);
    const std::string reason = faultReason(check.fault);
    const bool written = output.write(
        form == OutputForm::Json
            ? checkJson({number, input.line}, check, reason)
            : (i > 0 ? "\n" : "") + words.numberHeading(visibleText(number), input.line, false) +
                  words.checkLines(check));
    if (!written) {
      output.say(words.text(MessageId::OutputFailed, {output.failure()}));
      return kExitLookupFailed;
    }
  }
  return status;
}

}  // namespace idq
