#include "app/lookup/LookupRun.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "app/lookup/LookupOutput.h"
#include "app/lookup/LookupWords.h"
#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "app/query/CheckCharacter.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/NoticeText.h"
#include "app/query/Utf8ToLocal.h"
#include "app/settings/Settings.h"
#include "text/CodePage.h"

namespace idq {
namespace {

using Clock = std::chrono::steady_clock;

// The windows of the desktop program, as a terminal has them: the number comes from the
// command line and the label text is kept for printing. The notice is printed once the query
// has ended, and only when the service gave nothing: an exchange that failed is no empty
// balance.
class LookupView final : public QueryView {
 public:
  void start(Text number) {
    number_ = std::move(number);
    shown_ = Text();
  }
  Text cardNumberText() override { return number_; }
  void showResult(const Text& text) override { shown_ = text; }
  void hideQueryWindow() override {}
  void openNotice() override {}

  [[nodiscard]] const Text& shown() const { return shown_; }

 private:
  Text number_;
  Text shown_;
};

// The query's document, writing down each field the query reads, so that --json gives what the
// label shows without a second parse or a second request. The label gets each value with its
// line breaks made visible, so that one answer prints one block.
class RecordingDocument final : public AnswerDocument {
 public:
  RecordingDocument(std::unique_ptr<AnswerDocument> inner, std::vector<FieldRead>& reads)
      : inner_(std::move(inner)), reads_(reads) {}

  bool Parse(const Text& text) override { return inner_ && inner_->Parse(text); }
  Text GetText(const Text& path) override {
    Text value = inner_ ? inner_->GetText(path) : Text();
    reads_.push_back({path, value});
    return visibleValue(value);
  }

 private:
  std::unique_ptr<AnswerDocument> inner_;
  std::vector<FieldRead>& reads_;
};

class RecordingDocuments final : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override {
    reads_.clear();
    return std::make_unique<RecordingDocument>(inner_.construct(), reads_);
  }
  [[nodiscard]] std::vector<FieldRead> takeReads() { return std::move(reads_); }

 private:
  JsonAnswerDocumentFactory inner_;
  std::vector<FieldRead> reads_;
};

// The fetch, keeping what the query's outcome does not carry: how long a busy service asks
// to be left alone.
class RecordingFetch final : public LookupFetch {
 public:
  explicit RecordingFetch(std::unique_ptr<LookupFetch> inner) : inner_(std::move(inner)) {}
  FetchResult fetch(const Text& requestAddress, const Text& headerText) override {
    FetchResult result = inner_ ? inner_->fetch(requestAddress, headerText) : FetchResult();
    retryAfter_ = result.retryAfter;
    return result;
  }
  [[nodiscard]] const Text& retryAfter() const { return retryAfter_; }

 private:
  std::unique_ptr<LookupFetch> inner_;
  Text retryAfter_;
};

// What one lookup gave, kept until its block and those of its repeats are printed.
struct Answer {
  QueryEnd end = QueryEnd::Failed;
  int status = 0;
  std::string failure;  // UTF-8
  Text label;
  std::vector<FieldRead> reads;
  Text retryAfter;
};

// One worker's card query: its own state, fetch and engines, all made and used on its thread.
class LookupWorker {
 public:
  LookupWorker(const Settings& settings, std::unique_ptr<LookupFetch> fetch)
      : fetch_(std::move(fetch)), services_{view_, fetch_, decoding_, documents_} {
    fillConstantState(state_, settings.appCode(), settings.baseAddress());
  }
  ~LookupWorker() { ReleaseAppState(state_); }
  LookupWorker(const LookupWorker&) = delete;
  LookupWorker& operator=(const LookupWorker&) = delete;

  // One paid query for the number as typed (UTF-8).
  Answer lookUp(const std::string& typed) {
    // The edit box holds GBK text; the same bytes go into the request.
    view_.start(utf8ToGbk(typed));
    const QueryOutcome outcome = CardQuery(state_, services_);
    Answer answer;
    answer.end = outcome.end;
    answer.status = outcome.status;
    answer.failure = gbkToUtf8(outcome.failure.view());
    answer.label = view_.shown();
    if (outcome.end == QueryEnd::Shown) answer.reads = documents_.takeReads();
    answer.retryAfter = fetch_.retryAfter();
    return answer;
  }

 private:
  AppState state_;
  LookupView view_;
  RecordingFetch fetch_;
  Utf8AnswerDecoding decoding_;
  RecordingDocuments documents_;
  CardQueryServices services_;
};

bool isBusy(int status) { return status == 429 || status == 503; }
// Every further lookup would be refused too.
bool refusesTheCode(int status) { return status == 401 || status == 403; }

int statusOf(QueryEnd end) {
  switch (end) {
    case QueryEnd::Shown:
      return kEveryNumberShown;
    case QueryEnd::Heading:
      return kSomeShowedTheHeading;
    case QueryEnd::Notice:
      return kServiceGaveNothing;
    case QueryEnd::Failed:
      return kLookupFailed;
  }
  return kLookupFailed;
}

// A number as a block or a JSON line shows it: cut where it is too long to be one.
std::string shownNumber(const std::string& number) {
  return number.size() > kMaxNumberBytes ? number.substr(0, kMaxNumberBytes) + "..." : number;
}

// N threads, each with a LookupWorker of its own; numbers in, answers out. Each answer is
// also a count on the event descriptor, for a poll beside the signals.
class WorkerPool {
 public:
  struct Done {
    std::size_t entry;
    Answer answer;
  };

  WorkerPool(const Settings& settings, const FetchMaker& makeFetch, int workers)
      : event_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    for (int i = 0; i < workers; ++i) {
      threads_.emplace_back([this, &settings, &makeFetch] { work(settings, makeFetch); });
    }
  }
  ~WorkerPool() {
    {
      const std::lock_guard lock(mutex_);
      closing_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
    if (event_ >= 0) close(event_);
  }
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  [[nodiscard]] int eventDescriptor() const { return event_; }

  void start(std::size_t entry, const std::string& number) {
    {
      const std::lock_guard lock(mutex_);
      tasks_.push_back({entry, number});
    }
    ready_.notify_one();
  }

  [[nodiscard]] std::deque<Done> takeDone() {
    std::uint64_t count = 0;
    if (event_ >= 0) (void)!read(event_, &count, sizeof count);
    const std::lock_guard lock(mutex_);
    return std::exchange(done_, {});
  }

 private:
  struct Task {
    std::size_t entry;
    std::string number;
  };

  void work(const Settings& settings, const FetchMaker& makeFetch) {
    LookupWorker worker(settings, makeFetch());
    std::unique_lock lock(mutex_);
    while (true) {
      ready_.wait(lock, [this] { return closing_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      Task task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      Answer answer = worker.lookUp(task.number);
      lock.lock();
      done_.push_back({task.entry, std::move(answer)});
      const std::uint64_t one = 1;
      if (event_ >= 0) (void)!write(event_, &one, sizeof one);
    }
  }

  int event_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Task> tasks_;
  std::deque<Done> done_;
  bool closing_ = false;
  std::vector<std::thread> threads_;
};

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

class Batch {
 public:
  Batch(const std::vector<LookupInput>& inputs, const LookupOptions& options,
        const LookupWords& words, RunOutput& output)
      : inputs_(inputs), options_(options), words_(words), output_(output) {
    // Numbers sorted, equal ones in input order: each run of equal numbers is one lookup.
    entries_.resize(inputs.size());
    std::vector<std::uint32_t> sorted;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      entries_[i].fault = numberFault(inputs[i].number, options.rule);
      entries_[i].first = static_cast<std::uint32_t>(i);
      if (entries_[i].fault == NumberFault::None) sorted.push_back(static_cast<std::uint32_t>(i));
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&inputs](std::uint32_t a, std::uint32_t b) {
      return inputs[a].number < inputs[b].number;
    });
    for (std::size_t run = 0; run < sorted.size();) {
      std::size_t end = run + 1;
      while (end < sorted.size() && inputs[sorted[end]].number == inputs[sorted[run]].number) {
        entries_[sorted[end]].first = sorted[run];
        ++end;
      }
      entries_[sorted[run]].lastRepeat = end - run > 1 ? sorted[end - 1] : 0;
      run = end;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].fault == NumberFault::None && entries_[i].first == i) toStart_.push_back(i);
    }
  }

  int run(const Settings& settings, const FetchMaker& makeFetch) {
    const SignalWatch signals;
    // No more workers than numbers to look up: each makes a fetch and engines of its own.
    const int workers = static_cast<int>(std::min<std::size_t>(
        static_cast<std::size_t>(std::clamp(options_.jobs, 1, kMaxJobs)), toStart_.size()));
    limit_ = std::max(workers, 1);
    std::optional<WorkerPool> pool;
    if (!toStart_.empty()) pool.emplace(settings, makeFetch, workers);
    output_.showProgress(0);
    printReady();
    while (true) {
      if (stop_ == Stop::No && pool) startWhatMay(*pool);
      if (underWay_ == 0 && (stop_ != Stop::No || (toStart_.empty() && retries_.empty()))) break;
      pollfd watched[2] = {{signals.descriptor(), POLLIN, 0},
                           {pool ? pool->eventDescriptor() : -1, POLLIN, 0}};
      int timeout = -1;
      if (stop_ == Stop::No && !retries_.empty() && underWay_ < currentLimit()) {
        const auto due = std::min_element(retries_.begin(), retries_.end())->first;
        timeout = static_cast<int>(std::max<long long>(
            0, std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count()));
      }
      // Without one of the descriptors, look every 50 ms instead of waiting for it.
      const bool blind = signals.descriptor() < 0 || (pool && pool->eventDescriptor() < 0);
      if (blind && (timeout < 0 || timeout > 50)) timeout = 50;
      if (poll(watched, 2, timeout) <= 0) watched[0].revents = watched[1].revents = 0;
      if ((watched[0].revents & POLLIN) != 0) {
        if (const int signal = signals.take(); signal != 0 && signalNumber_ == 0) {
          signalNumber_ = signal;
          stopWith(Stop::Interrupted);
          output_.say(words_.interrupted(underWay_));
        }
      }
      if (pool && (blind || (watched[1].revents & POLLIN) != 0)) {
        for (WorkerPool::Done& done : pool->takeDone())
          answered(done.entry, std::move(done.answer));
        printReady();
      }
    }
    pool.reset();
    // A number waiting for a busy service ends with its last answer.
    for (const auto& [due, entry] : retries_) answers_[entry] = std::move(waitingAnswers_[entry]);
    retries_.clear();
    printReady();
    return finish();
  }

 private:
  // Kept small: a list may hold many thousands.
  struct Entry {
    // The first entry with the same number: itself when it is the first.
    std::uint32_t first = 0;
    // The last entry that repeats this one; 0 when none does.
    std::uint32_t lastRepeat = 0;
    NumberFault fault = NumberFault::None;
    std::uint8_t tries = 0;
  };

  void stopWith(Stop stop) {
    if (stop_ == Stop::No || stop == Stop::Interrupted) stop_ = stop;
  }

  // Until a block has reached standard output, one lookup at a time: where it cannot be
  // written (a full disk), no more than one paid answer is lost.
  [[nodiscard]] int currentLimit() const { return output_.written() ? limit_ : 1; }

  void startWhatMay(WorkerPool& pool) {
    while (underWay_ < currentLimit()) {
      std::size_t entry = 0;
      const auto due = std::min_element(retries_.begin(), retries_.end());
      if (due != retries_.end() && due->first <= Clock::now()) {
        entry = due->second;
        retries_.erase(due);
        waitingAnswers_.erase(entry);
      } else if (!toStart_.empty()) {
        entry = toStart_.front();
        toStart_.pop_front();
      } else {
        return;
      }
      ++entries_[entry].tries;
      ++underWay_;
      pool.start(entry, inputs_[entry].number);
    }
  }

  void answered(std::size_t entry, Answer answer) {
    --underWay_;
    Entry& done = entries_[entry];
    if (isBusy(answer.status) && done.tries < kMaxTries && stop_ == Stop::No) {
      // The service asks for fewer at once: fewer it gets, for the rest of the run.
      limit_ = std::max(1, limit_ / 2);
      const int wait = busyWaitSeconds(answer.retryAfter, done.tries,
                                       static_cast<long long>(std::time(nullptr)));
      retries_.emplace_back(Clock::now() + std::chrono::seconds(wait), entry);
      waitingAnswers_[entry] = std::move(answer);
      return;
    }
    if (answer.end == QueryEnd::Notice) stopWith(Stop::GaveNothing);
    if (answer.end == QueryEnd::Failed && refusesTheCode(answer.status)) {
      refusedStatus_ = answer.status;
      stopWith(Stop::CodeRefused);
    }
    answers_[entry] = std::move(answer);
  }

  // Prints, in input order, every block whose number is done.
  void printReady() {
    while (next_ < entries_.size()) {
      const Entry& entry = entries_[next_];
      if (entry.fault == NumberFault::None && answers_.find(entry.first) == answers_.end()) break;
      if (!output_.failure().empty()) break;
      print(next_);
      ++next_;
      if (!output_.failure().empty()) {
        stopWith(Stop::OutputFailed);
        output_.say(words_.outputFailed(output_.failure()));
        break;
      }
    }
    output_.showProgress(next_);
  }

  void print(std::size_t index) {
    const LookupInput& input = inputs_[index];
    const Entry& entry = entries_[index];
    const bool repeat = entry.first != index;
    const std::string number = shownNumber(input.number);
    const JsonNumber jsonNumber{number, input.line, repeat};
    const std::string heading = words_.numberHeading(visibleText(number), input.line, repeat);
    const std::string where = words_.position(input.line, input.argument) + ": ";
    const std::string gap = index > 0 && options_.form == OutputForm::Text ? "\n" : "";

    if (entry.fault != NumberFault::None) {
      ++counts_.refused;
      status_ = std::max<int>(status_, kSomeShowedTheHeading);
      output_.say(where + words_.notLookedUp(words_.refusal(entry.fault)));
      const std::string_view reason = faultReason(entry.fault);
      output_.write(options_.form == OutputForm::Json
                        ? refusedJson(jsonNumber, reason)
                        : gap + heading + words_.refusal(entry.fault) + "\n");
      return;
    }

    const Answer& answer = answers_.at(entry.first);
    if (repeat) {
      ++counts_.repeats;
    } else {
      countEnd(answer.end);
      if (input.number.size() == 18 && hasCardForm(input.number) &&
          !endsInCheckCharacter(input.number)) {
        output_.say(where + words_.wrongCheckCharacter());
      }
      if (answer.end == QueryEnd::Failed) {
        output_.say(where + words_.lookupFailed(answer.failure));
      } else if (answer.end == QueryEnd::Notice && !noticeShown_) {
        noticeShown_ = true;
        output_.sayRaw(resultBlock(kNoticeText));
      }
    }
    status_ = std::max(status_, statusOf(answer.end));
    const bool shown = answer.end == QueryEnd::Shown;
    output_.write(options_.form == OutputForm::Json
                      ? resultJson(jsonNumber, shown ? answer.reads : std::vector<FieldRead>(),
                                   answer.end == QueryEnd::Failed ? answer.failure : "")
                      : gap + heading + resultBlock(answer.label));
    // Once its last repeat is printed, an answer is needed no more.
    const std::size_t lastUse = std::max(entry.first, entries_[entry.first].lastRepeat);
    if (index == lastUse) answers_.erase(entry.first);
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
    const std::size_t left = entries_.size() - next_;
    counts_.numbers = entries_.size();
    counts_.notLookedUp = left;
    output_.clearProgress();
    if (stop_ == Stop::GaveNothing && left > 0) output_.say(words_.stoppedWithNumbersLeft(left));
    if (stop_ == Stop::CodeRefused && left > 0) {
      output_.say(words_.stoppedCodeRefused(refusedStatus_, left));
    }
    if (entries_.size() > 1 || stop_ == Stop::Interrupted) output_.say(words_.summary(counts_));
    if (stop_ == Stop::OutputFailed) status_ = std::max<int>(status_, kLookupFailed);
    if (signalNumber_ != 0) return kInterrupted + signalNumber_;
    return status_;
  }

  const std::vector<LookupInput>& inputs_;
  const LookupOptions& options_;
  const LookupWords& words_;
  RunOutput& output_;
  std::vector<Entry> entries_;
  std::deque<std::size_t> toStart_;
  std::vector<std::pair<Clock::time_point, std::size_t>> retries_;
  std::unordered_map<std::size_t, Answer> waitingAnswers_;
  std::unordered_map<std::size_t, Answer> answers_;
  int limit_ = 1;
  int underWay_ = 0;
  std::size_t next_ = 0;
  Stop stop_ = Stop::No;
  int signalNumber_ = 0;
  int refusedStatus_ = 0;
  bool noticeShown_ = false;
  int status_ = kEveryNumberShown;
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
  int status = kEveryNumberShown;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const LookupInput& input = inputs[i];
    const NumberCheck check = checkNumber(input.number, day);
    if (!check.valid) status = kSomeShowedTheHeading;
    const std::string number = shownNumber(input.number);
    const std::string_view reason = faultReason(check.fault);
    const bool written = output.write(
        form == OutputForm::Json
            ? checkJson({number, input.line}, check, reason)
            : (i > 0 ? "\n" : "") + words.numberHeading(visibleText(number), input.line, false) +
                  words.checkLines(check));
    if (!written) {
      output.say(words.outputFailed(output.failure()));
      return kLookupFailed;
    }
  }
  return status;
}

int busyWaitSeconds(const Text& retryAfter, int tries, long long now) {
  const std::string value(retryAfter.view());
  long long wait = -1;
  if (!value.empty() && value.find_first_not_of("0123456789") == std::string::npos) {
    wait = value.size() > 6 ? kMaxBusyWaitSeconds : std::stoll(value);
  } else if (!value.empty()) {
    std::tm date{};
    const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &date);
    if (end != nullptr && *end == '\0') wait = std::max<long long>(0, timegm(&date) - now);
  }
  if (wait < 0) wait = 1LL << std::clamp(tries - 1, 0, 5);
  return static_cast<int>(std::min<long long>(wait, kMaxBusyWaitSeconds));
}

}  // namespace idq
