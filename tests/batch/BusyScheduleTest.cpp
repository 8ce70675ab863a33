// The busy-service rule on a clock the test holds: lookups at once, a busy answer's quiet for
// every lookup, fewer at once after it, and sending again only what the service was too busy
// for.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/batch/BusySchedule.h"

namespace idq {
namespace {

using Clock = BusySchedule::Clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr long long kNow = 1798675200;  // Thu, 31 Dec 2026 00:00:00 GMT

TEST(BusyWaitTest, WaitsAsTheServiceAsksWithinTheBound) {
  constexpr long long kNow = 1798675200;  // Thu, 31 Dec 2026 00:00:00 GMT
  const struct {
    const char* name;
    const char* retryAfter;
    int tries;
    int seconds;
  } rows[] = {
      {"none: one second", "", 1, 1},
      {"none: doubling", "", 2, 2},
      {"none: doubling again", "", 3, 4},
      {"seconds", "7", 1, 7},
      {"zero", "0", 1, 0},
      {"beyond the bound", "120", 1, kMaxBusyWaitSeconds},
      {"a huge number", "99999999999999999999999", 1, kMaxBusyWaitSeconds},
      {"an HTTP date", "Thu, 31 Dec 2026 00:00:05 GMT", 1, 5},
      {"a date past", "Wed, 30 Dec 2026 00:00:05 GMT", 1, 0},
      {"junk", "soon", 2, 2},
      {"negative", "-5", 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(busyWaitSeconds(Text(row.retryAfter), row.tries, kNow), row.seconds);
  }
}

// What the schedule does with one step of a run.
struct Step {
  // Time since the start, in milliseconds.
  int at;
  // Numbers answered at that time: the number, its status and its Retry-After.
  struct Answer {
    std::size_t number;
    int status;
    const char* retryAfter;
    // Whether the schedule takes it as the number's final answer.
    bool final;
  };
  std::vector<Answer> answers;
  // The numbers it then starts, in order.
  std::vector<std::size_t> starts;
};

struct Case {
  const char* name;
  std::size_t numbers;
  int jobs;
  std::vector<Step> steps;
};

// Each row is a whole run. Together they fail for: jobs forced to 1, no fewer lookups at once
// after a busy answer, Retry-After ignored or not capped, the quiet kept by the busy number
// alone, and an answer that is not "busy" sent again.
TEST(BusyScheduleTest, LeavesABusyServiceAloneAndSendsAgainOnlyWhatItWasBusyFor) {
  const std::vector<Case> cases = {
      {"four at once, the next as each ends",
       6,
       4,
       {{0, {}, {0, 1, 2, 3}}, {10, {{1, 200, "", true}}, {4}}, {20, {{0, 500, "", true}}, {5}}}},
      {"a 500 is final, never sent again",
       2,
       1,
       {{0, {}, {0}}, {5, {{0, 500, "", true}}, {1}}, {6000, {{1, 200, "", true}}, {}}}},
      {"Retry-After: nothing at all starts until it is over, then half as many at once",
       8,
       4,
       {{0, {}, {0, 1, 2, 3}},
        {100, {{0, 429, "2", false}}, {}},
        {200, {{1, 200, "", true}, {2, 200, "", true}}, {}},
        {2099, {}, {}},
        {2100, {}, {0}},
        {2150, {{3, 200, "", true}}, {4}},
        {2200, {{0, 200, "", true}, {4, 200, "", true}}, {5, 6}}}},
      {"a Retry-After beyond the bound waits the bound",
       2,
       1,
       {{0, {}, {0}},
        {0, {{0, 503, "3600", false}}, {}},
        {kMaxBusyWaitSeconds * 1000 - 1, {}, {}},
        {kMaxBusyWaitSeconds * 1000, {}, {0}}}},
      {"without Retry-After its own wait, doubling; the last try is final",
       1,
       1,
       {{0, {}, {0}},
        {0, {{0, 429, "", false}}, {}},
        {999, {}, {}},
        {1000, {}, {0}},
        {1000, {{0, 429, "", false}}, {}},
        {2999, {}, {}},
        {3000, {}, {0}},
        {3000, {{0, 429, "", true}}, {}}}},
  };
  for (const Case& run : cases) {
    SCOPED_TRACE(run.name);
    BusySchedule schedule(run.numbers, run.jobs);
    const Clock::time_point start{};
    for (const Step& step : run.steps) {
      SCOPED_TRACE("at " + std::to_string(step.at) + " ms");
      const Clock::time_point now = start + milliseconds(step.at);
      for (const Step::Answer& answer : step.answers) {
        EXPECT_EQ(schedule.answered(answer.number, answer.status, Text(answer.retryAfter), now,
                                    kNow + step.at / 1000),
                  answer.final)
            << "number " << answer.number;
      }
      std::vector<std::size_t> started;
      while (const std::optional<std::size_t> number = schedule.next(now)) {
        started.push_back(*number);
      }
      EXPECT_EQ(started, step.starts);
    }
  }
}

// The poll's timeout: a wait for time only when time is what holds a start back.
TEST(BusyScheduleTest, WakesWhenTheQuietEndsAndNotBefore) {
  BusySchedule schedule(3, 2);
  const Clock::time_point start{};
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(0));
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(1));
  EXPECT_EQ(schedule.wakeAt(start), std::nullopt) << "all under way: an answer wakes it";
  EXPECT_FALSE(schedule.answered(0, 503, Text("5"), start, kNow));
  EXPECT_EQ(schedule.wakeAt(start), std::nullopt) << "half as many at once, and one under way";
  EXPECT_TRUE(schedule.answered(1, 200, Text(), start, kNow));
  EXPECT_EQ(schedule.wakeAt(start), start + seconds(5));
  schedule.stop();
  EXPECT_EQ(schedule.next(start + seconds(6)), std::nullopt);
  EXPECT_TRUE(schedule.finished());
  EXPECT_EQ(schedule.waiting(), std::vector<std::size_t>{0});
}

// A number put back unsent starts again first, its try not counted: a busy answer after it
// is still sent again kMaxTries - 1 times.
TEST(BusyScheduleTest, StartsANumberPutBackFirstAndCountsNoTryForIt) {
  BusySchedule schedule(3, 2);
  const Clock::time_point start{};
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(0));
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(1));
  schedule.putBack(1);
  EXPECT_EQ(schedule.underWay(), 1);
  EXPECT_EQ(schedule.tries(1), 0);
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(1));
  EXPECT_TRUE(schedule.answered(0, 200, Text(), start, kNow));
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(2));
  EXPECT_FALSE(schedule.answered(1, 503, Text("0"), start, kNow));
  EXPECT_TRUE(schedule.answered(2, 200, Text(), start, kNow));
  ASSERT_EQ(schedule.next(start), std::optional<std::size_t>(1));
  EXPECT_EQ(schedule.tries(1), 2);
  EXPECT_FALSE(schedule.finished());
}

}  // namespace
}  // namespace idq
