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
#include "app/batch/SendGate.h"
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
    // What waits at the gate goes back unsent.
    gate_.shut();
  }

  // Lookups under way that do not wait at the gate.
  [[nodiscard]] std::size_t sending() const { return underWay_.size() - held_.size(); }

  void startWhatMay(WorkerPool& pool) {
    const bool holding = events_.sendsHeld();
    if (!holding) {
      gate_.open();
      held_.clear();
    }
    // While sends are held, one lookup sends at a time and those beside it wait at the gate;
    // once a wait there has lapsed, the others wait to start instead.
    const auto admit = [this, holding](std::size_t number) {
      if (!events_.mayStart(number, schedule_.underWay())) return false;
      return !holding || sending() == 0 || (!holdLapsed_ && gate_.isClosed());
    };
    while (const std::optional<std::size_t> number = schedule_.next(Clock::now(), admit)) {
      const bool held = holding && sending() > 0;
      waitingAnswers_.erase(*number);
      underWay_.insert(*number);
      if (held) held_.insert(*number);
      events_.started(*number);
      pool.start(*number, events_.numberOf(*number), held ? &gate_ : nullptr);
    }
  }

  void answered(WorkerPool::Done& done) {
    underWay_.erase(done.number);
    held_.erase(done.number);
    if (done.answer.heldBack) {
      holdLapsed_ = true;
      schedule_.putBack(done.number);
      events_.notSent(done.number);
      return;
    }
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
    for (const std::size_t number : pool.cancel()) {
      underWay_.erase(number);
      schedule_.putBack(number);
      events_.notSent(number);
    }
    // Cancelled, each lookup under way comes back at once; one that waited at the gate was
    // never sent.
    while (!underWay_.empty()) {
      pollfd watched{pool.eventDescriptor(), POLLIN, 0};
      static_cast<void>(poll(&watched, 1, watched.fd < 0 ? 50 : -1));
      for (WorkerPool::Done& done : pool.takeDone()) {
        underWay_.erase(done.number);
        if (done.answer.heldBack) {
          schedule_.putBack(done.number);
          events_.notSent(done.number);
        } else {
          schedule_.abandon(done.number);
          events_.abandoned(done.number);
        }
      }
    }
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
  // Those under way that were started to wait at the gate, while it is closed.
  std::unordered_set<std::size_t> held_;
  bool holdLapsed_ = false;
  std::unordered_map<std::size_t, BatchAnswer> waitingAnswers_;
  bool stopped_ = false;
  SendGate gate_;
};

}  // namespace

BatchEnd runBatch(const Settings& settings, std::size_t count, const BatchOptions& options,
                  const FetchMaker& makeFetch, BatchEvents& events) {
  Run run(count, options, events);
  return run.run(settings, makeFetch);
}

}  // namespace idq
