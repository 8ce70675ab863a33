#include "app/batch/BusySchedule.h"

#include <algorithm>
#include <numeric>

#include "web/RetryAfter.h"

namespace idq {

bool isBusyStatus(int status) { return status == 429 || status == 503; }

int busyWaitSeconds(const Text& retryAfter, int tries, long long now) {
  long long wait = retryAfterSeconds(retryAfter, now);
  if (wait < 0) wait = 1LL << std::clamp(tries - 1, 0, 5);
  return static_cast<int>(std::min<long long>(wait, kMaxBusyWaitSeconds));
}

BusySchedule::BusySchedule(std::size_t count, int jobs)
    : tries_(count, 0), fresh_(count), limit_(std::max(jobs, 1)) {
  std::iota(fresh_.begin(), fresh_.end(), std::size_t{0});
}

std::optional<std::size_t> BusySchedule::dueRetry(Clock::time_point now) const {
  const auto due = std::min_element(retries_.begin(), retries_.end());
  if (due == retries_.end() || due->first > now) return std::nullopt;
  return due->second;
}

void BusySchedule::takeStarted(std::size_t number) {
  const auto retry = std::find_if(retries_.begin(), retries_.end(),
                                  [number](const auto& entry) { return entry.second == number; });
  if (retry != retries_.end()) {
    retries_.erase(retry);
  } else {
    fresh_.pop_front();
  }
  ++tries_[number];
  ++underWay_;
}

bool BusySchedule::answered(std::size_t number, int status, const Text& retryAfter,
                            Clock::time_point now, long long unixNow) {
  --underWay_;
  if (!isBusyStatus(status) || tries_[number] >= kMaxTries || stopped_) return true;
  // The service asks for fewer at once: fewer it gets, for the rest of the run.
  limit_ = std::max(1, limit_ / 2);
  const auto wait = std::chrono::seconds(busyWaitSeconds(retryAfter, tries_[number], unixNow));
  quietUntil_ = std::max(quietUntil_, now + wait);
  retries_.emplace_back(now + wait, number);
  return false;
}

void BusySchedule::abandon(std::size_t /*number*/) { --underWay_; }

void BusySchedule::putBack(std::size_t number) {
  --underWay_;
  --tries_[number];
  fresh_.push_front(number);
}

void BusySchedule::stop() { stopped_ = true; }

std::optional<BusySchedule::Clock::time_point> BusySchedule::wakeAt(Clock::time_point now) const {
  if (stopped_ || underWay_ >= limit_ || (fresh_.empty() && retries_.empty())) return std::nullopt;
  if (now < quietUntil_) return quietUntil_;
  if (!fresh_.empty()) return std::nullopt;
  const Clock::time_point due = std::min_element(retries_.begin(), retries_.end())->first;
  if (due > now) return due;
  return std::nullopt;
}

bool BusySchedule::finished() const {
  return underWay_ == 0 && (stopped_ || (fresh_.empty() && retries_.empty()));
}

std::vector<std::size_t> BusySchedule::waiting() const {
  std::vector<std::size_t> numbers;
  for (const auto& [due, number] : retries_) numbers.push_back(number);
  return numbers;
}

}  // namespace idq
