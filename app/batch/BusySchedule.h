#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "text/Text.h"

namespace idq {

// A lookup answered 429 or 503 is sent again this many times at most, each after the wait the
// service asks for, but never longer than kMaxBusyWaitSeconds.
constexpr int kMaxTries = 3;
constexpr int kMaxBusyWaitSeconds = 30;

// True for the statuses by which a service says it is too busy: 429 and 503.
[[nodiscard]] bool isBusyStatus(int status);

// How long to wait before the next try of a number the service was too busy for, from its
// Retry-After value (seconds, or an HTTP date) or, without one, doubling from one second with
// each try (`tries` so far, from 1); never more than kMaxBusyWaitSeconds. `now` is the Unix time.
[[nodiscard]] int busyWaitSeconds(const Text& retryAfter, int tries, long long now);

// Which lookup of a list may start when, on a clock the caller gives: up to `jobs` at once,
// each distinct number in turn; a busy answer leaves the service alone for the wait it asks
// for (no lookup at all starts meanwhile), halves the lookups at once for the rest of the run
// and sends that number again, at most kMaxTries times. No threads, no waiting: the caller
// asks and reports.
class BusySchedule {
 public:
  using Clock = std::chrono::steady_clock;

  // Numbers 0 to count - 1, in that order.
  BusySchedule(std::size_t count, int jobs);

  // The number to start now, or none: all under way, a busy service's quiet, or none left.
  // `mayStart` is the caller's own limit on top (the output's run-ahead): asked for the number
  // that would start next.
  template <typename Admit>
  [[nodiscard]] std::optional<std::size_t> next(Clock::time_point now, Admit&& mayStart) {
    if (stopped_ || underWay_ >= limit_ || now < quietUntil_) return std::nullopt;
    std::optional<std::size_t> number = dueRetry(now);
    if (!number && !fresh_.empty()) number = fresh_.front();
    if (!number || !mayStart(*number)) return std::nullopt;
    takeStarted(*number);
    return number;
  }
  [[nodiscard]] std::optional<std::size_t> next(Clock::time_point now) {
    return next(now, [](std::size_t) { return true; });
  }

  // The answer of a number under way, at `now` (`unixNow` for a Retry-After date). True when
  // the number is done; false when it will be sent again.
  bool answered(std::size_t number, int status, const Text& retryAfter, Clock::time_point now,
                long long unixNow);
  // A number that ends under way without its answer being taken (the run gave it up).
  void abandon(std::size_t number);
  // A number under way whose request was never sent: it starts again, first in turn, as though
  // it never had.
  void putBack(std::size_t number);

  // No further lookup starts; those waiting to be sent again are done as they stand.
  void stop();
  [[nodiscard]] bool stopped() const { return stopped_; }

  // When a start that time holds back at `now` may become possible; none when nothing waits
  // for time.
  [[nodiscard]] std::optional<Clock::time_point> wakeAt(Clock::time_point now) const;
  // Whether anything is left to start or under way.
  [[nodiscard]] bool finished() const;
  // Numbers waiting to be sent again, for a run that ends before they are.
  [[nodiscard]] std::vector<std::size_t> waiting() const;

  [[nodiscard]] int underWay() const { return underWay_; }
  [[nodiscard]] int limit() const { return limit_; }
  [[nodiscard]] int tries(std::size_t number) const { return tries_[number]; }

 private:
  std::optional<std::size_t> dueRetry(Clock::time_point now) const;
  void takeStarted(std::size_t number);

  std::vector<std::uint8_t> tries_;
  std::deque<std::size_t> fresh_;
  std::vector<std::pair<Clock::time_point, std::size_t>> retries_;
  Clock::time_point quietUntil_{};
  int limit_ = 1;
  int underWay_ = 0;
  bool stopped_ = false;
};

}  // namespace idq
