// idcard-lookup --check as an operator runs it before paying for a list: distinct numbers on
// standard input, the output to /dev/null, beside a plain Python checksum loop over the same
// file, the two taking turns in every iteration, each with its peak resident size; and a
// list of many lines but few distinct numbers, whose memory should follow the distinct ones.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BesidePython.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/NumberList.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TimedRun.h"

namespace {

using Run = idq::kit::TimedRun;

// The program with `input` as standard input and its output dropped, spawn to exit.
Run runWith(const std::vector<std::string>& argv, const std::string& input) {
  return idq::kit::timedRun(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}}, input);
}

// Number lists made once for the run.
class Lists {
 public:
  static Lists& get() {
    static Lists lists;
    return lists;
  }
  std::string list(long distinct, long lines) {
    const std::string path =
        folder_.filePath("numbers-" + std::to_string(distinct) + "-" + std::to_string(lines));
    if (!std::filesystem::exists(path)) (void)idq::kit::writeNumberList(path, distinct, lines);
    return path;
  }

 private:
  idq::kit::TemporaryFolder folder_;
};

// The argument's count of distinct numbers, once each: ours, then Python's loop.
void BM_CheckBesidePython(benchmark::State& state) {
  const long count = state.range(0);
  const std::string numbers = Lists::get().list(count, count);
  idq::bench::timeBesidePython(
      state,
      [&] {
        return runWith({IDQ_LOOKUP_PATH, "--check", "-"}, numbers);
      },
      [&] {
        return runWith({"/usr/bin/python3", IDQ_CHECK_LOOP_PY}, numbers);
      });
}
BENCHMARK(BM_CheckBesidePython)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 3,000,000 lines of 10,000 distinct numbers beside 10,000 lines of the same numbers: the
// peak should be the same.
void BM_CheckManyLines(benchmark::State& state) {
  const std::string numbers = Lists::get().list(10000, state.range(0));
  long peak = 0;
  for (auto _ : state) {
    const Run ours = runWith({IDQ_LOOKUP_PATH, "--check", "--json", "-"}, numbers);
    if (!ours.ok) return state.SkipWithError("the run failed");
    state.SetIterationTime(ours.seconds);
    peak = std::max(peak, ours.peakKib);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_CheckManyLines)
    ->Arg(10000)
    ->Arg(3000000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
