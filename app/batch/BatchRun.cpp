#include "app/batch/BatchRun.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "app/batch/BusySchedule.h"
#include "app/batch/WorkerPool.h"

namespace idq {
namespace {

using Clock = BusySchedule::Clock;

class Run {
 public:
  Run(std::size_t count, const BatchOptions& options, BatchEvents& events)
      : options_(options),
        events_(events),
        // No more workers than numbers: each makes a fetch and engines of its own.
        workers_(static_cast<int>(std::min<std::size_t>(
            static_cast<std::size_t>(std::clamp(options.jobs, 1, kMaxJobs)), count))),
        schedule_(count, workers_) {}

  BatchEnd run(const Settings& settings, const FetchMaker& makeFetch) {
    if (workers_ == 0) return BatchEnd::Finished;
    WorkerPool pool(settings, makeFetch, workers_);
    while (true) {
      startWhatMay(pool);
      if (schedule_.finished()) break;
      pollfd watched[2] = {{options_.stopDescriptor, POLLIN, 0},
                           {pool.eventDescriptor(), POLLIN, 0}};
      int timeout = -1;
      if (const auto wake = schedule_.wakeAt(Clock::now())) {
        timeout = static_cast<int>(std::max<long long>(
            0, std::chrono::ceil<std::chrono::milliseconds>(*wake - Clock::now()).count()));
      }
      // Without the pool's descriptor, look every 50 ms instead of waiting for it.
      const bool blind = pool.eventDescriptor() < 0;
      if (blind && (timeout < 0 || timeout > 50)) timeout = 50;
      if (poll(watched, 2, timeout) <= 0) watched[0].revents = watched[1].revents = 0;
      if ((watched[0].revents & POLLIN) != 0) {
        const BatchEvents::StopRequest stop = events_.stopRequested();
        if (stop == BatchEvents::StopRequest::Now) return abandon(pool);
        if (stop == BatchEvents::StopRequest::AfterThoseUnderWay) stopNew();
      }
      if (blind || (watched[1].revents & POLLIN) != 0) {
        for (WorkerPool::Done& done : pool.takeDone()) answered(done);
        events_.settled();
      }
    }
    // A number waiting for a busy service ends with its last answer.
    for (const std::size_t number : schedule_.waiting()) {
      events_.done(number, waitingAnswers_[number]);
    }
    events_.settled();
    return stopped_ ? BatchEnd::Stopped : BatchEnd::Finished;
  }

 private:
  void stopNew() {
    stopped_ = true;
    schedule_.stop();
  }

  void startWhatMay(WorkerPool& pool) {
    const auto admit = [this](std::size_t number) {
      return events_.mayStart(number, schedule_.underWay());
    };
    while (const std::optional<std::size_t> number = schedule_.next(Clock::now(), admit)) {
      waitingAnswers_.erase(*number);
      underWay_.insert(*number);
      events_.started(*number);
      pool.start(*number, events_.numberOf(*number));
    }
  }

  void answered(WorkerPool::Done& done) {
    underWay_.erase(done.number);
    const bool final =
        schedule_.answered(done.number, done.answer.answer.status(), done.answer.retryAfter,
                           Clock::now(), static_cast<long long>(std::time(nullptr)));
    if (!final) {
      waitingAnswers_[done.number] = std::move(done.answer.answer);
      return;
    }
    if (!events_.done(done.number, done.answer.answer)) stopNew();
  }

  BatchEnd abandon(WorkerPool& pool) {
    stopNew();
    pool.cancel();
    for (const std::size_t number : underWay_) events_.abandoned(number);
    for (const std::size_t number : schedule_.waiting()) {
      events_.done(number, waitingAnswers_[number]);
    }
    events_.settled();
    return BatchEnd::Abandoned;
  }

  const BatchOptions& options_;
  BatchEvents& events_;
  int workers_;
  BusySchedule schedule_;
  std::unordered_set<std::size_t> underWay_;
  std::unordered_map<std::size_t, BatchAnswer> waitingAnswers_;
  bool stopped_ = false;
};

}  // namespace

BatchEnd runBatch(const Settings& settings, std::size_t count, const BatchOptions& options,
                  const FetchMaker& makeFetch, BatchEvents& events) {
  Run run(count, options, events);
  return run.run(settings, makeFetch);
}

}  // namespace idq
