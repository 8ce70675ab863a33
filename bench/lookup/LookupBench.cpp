// idcard-lookup as an operator runs it: a list of distinct numbers on standard input, against
// the stand-in on loopback answering each lookup after 20 ms. --jobs 8 beside --jobs 1 on the
// same 200 numbers, with the floor the stand-in's wait sets (200 x 20 ms over the jobs); a
// table of 1,000 written back with its journal kept beside the same numbers on standard input;
// and the peak resident size of long runs beside a short one.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/NumberList.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TimedRun.h"

namespace {

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr int kDelayMs = 20;

// One stand-in with the delay and one without, and a settings folder for each, for the run.
class Services {
 public:
  static Services& get() {
    static Services services;
    return services;
  }
  // XDG_CONFIG_HOME for the stand-in with or without the delay.
  [[nodiscard]] std::string configHome(bool delayed) const {
    return folder_.path() + (delayed ? "/delayed" : "/quick");
  }
  [[nodiscard]] bool ready() const { return ready_; }
  // A file of `count` distinct valid numbers, one per line, made once.
  std::string numbersFile(int count) {
    const std::string path = folder_.filePath("numbers-" + std::to_string(count));
    if (!std::filesystem::exists(path)) (void)idq::kit::writeNumberList(path, count);
    return path;
  }
  // The same numbers as a CSV table under a header, made once.
  std::string numbersTable(int count) {
    const std::string path = folder_.filePath("numbers-" + std::to_string(count) + ".csv");
    if (!std::filesystem::exists(path)) {
      std::ofstream file(path);
      file << "姓名,身份证号码\n";
      for (int i = 0; i < count; ++i)
        file << "某人" << i << "," << idq::kit::distinctCardNumber(i) << "\n";
    }
    return path;
  }
  // A folder of its own for each call: a fresh XDG_STATE_HOME, where the journal is kept.
  std::string freshFolder() { return folder_.filePath("state-" + std::to_string(++folders_)); }
  [[nodiscard]] std::string file(const std::string& name) const { return folder_.filePath(name); }

 private:
  Services() {
    std::filesystem::create_directories(folder_.filePath("delayed-standin"));
    std::filesystem::create_directories(folder_.filePath("quick-standin"));
    ready_ = delayed_.start(IDQ_STANDIN_PATH, folder_.filePath("delayed-standin"), kCode,
                            {"--delay-ms", std::to_string(kDelayMs)}) &&
             quick_.start(IDQ_STANDIN_PATH, folder_.filePath("quick-standin"), kCode);
    ready_ = ready_ &&
             !idq::kit::writeSettingsFile(configHome(true), kCode, delayed_.address()).empty() &&
             !idq::kit::writeSettingsFile(configHome(false), kCode, quick_.address()).empty();
  }

  idq::kit::TemporaryFolder folder_;
  idq::kit::StandinProcess delayed_;
  idq::kit::StandinProcess quick_;
  bool ready_ = false;
  int folders_ = 0;
};

using Run = idq::kit::TimedRun;

// idcard-lookup with the arguments, `input` as standard input and its output dropped, timed
// from spawn to exit, with its peak resident size.
Run runProgram(const std::vector<std::string>& arguments, const std::string& input,
               std::map<std::string, std::string> environment) {
  std::vector<std::string> argv = {IDQ_LOOKUP_PATH};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  environment.insert({{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
  return idq::kit::timedRun(argv, environment, input, std::chrono::minutes(60));
}

// idcard-lookup --json --jobs N - < numbers > /dev/null.
Run runLookup(const std::string& configHome, const std::string& numbers, int jobs) {
  return runProgram({"--json", "--jobs", std::to_string(jobs), "-"}, numbers,
                    {{"XDG_CONFIG_HOME", configHome}});
}

// 200 distinct numbers against the stand-in's 20 ms, with --jobs of the argument.
void BM_TwoHundredNumbers(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ready()) return state.SkipWithError("the stand-in did not start");
  const int jobs = static_cast<int>(state.range(0));
  const std::string numbers = services.numbersFile(200);
  for (auto _ : state) {
    const Run run = runLookup(services.configHome(true), numbers, jobs);
    if (!run.ok) return state.SkipWithError("idcard-lookup failed");
    state.SetIterationTime(run.seconds);
  }
  // What the stand-in's wait alone costs at best.
  state.counters["floor_s"] = 200.0 * kDelayMs / 1000.0 / jobs;
  state.counters["per_number_ms"] =
      benchmark::Counter(200.0 * state.iterations(), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoHundredNumbers)
    ->Arg(1)
    ->Arg(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

// A table of 1,000 numbers run as a user runs it, written back as .xlsx with its journal kept
// in a fresh state folder each time, beside the same numbers on standard input (no journal),
// against the stand-in's 20 ms, the two in turn in every iteration.
void BM_JournalCost(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ready()) return state.SkipWithError("the stand-in did not start");
  const int count = 1000;
  const std::string jobs = "8";
  const std::string table = services.numbersTable(count);
  const std::string numbers = services.numbersFile(count);
  double plainSeconds = 0;
  for (auto _ : state) {
    const Run journal =
        runProgram({"--jobs", jobs, "-i", table, "-o", services.file("out.xlsx")}, "",
                   {{"XDG_CONFIG_HOME", services.configHome(true)},
                    {"XDG_STATE_HOME", services.freshFolder()}});
    const Run plain = runProgram({"--jobs", jobs, "-"}, numbers,
                                 {{"XDG_CONFIG_HOME", services.configHome(true)},
                                  {"XDG_STATE_HOME", services.freshFolder()}});
    if (!journal.ok || !plain.ok) return state.SkipWithError("idcard-lookup failed");
    state.SetIterationTime(journal.seconds);
    plainSeconds += plain.seconds;
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["stdin_ms"] = plainSeconds * 1000 / iterations;
  state.counters["floor_ms"] = count * kDelayMs / 8.0;
}
BENCHMARK(BM_JournalCost)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5);

// Peak resident size over a list of the argument's length, against the stand-in without delay.
// A million lookups take long (see bench/README.md): that run is added by --million.
void BM_PeakMemory(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ready()) return state.SkipWithError("the stand-in did not start");
  const std::string numbers = services.numbersFile(static_cast<int>(state.range(0)));
  long peak = 0;
  for (auto _ : state) {
    const Run run = runLookup(services.configHome(false), numbers, 8);
    if (!run.ok) return state.SkipWithError("idcard-lookup failed");
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakKib);
  }
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
}
BENCHMARK(BM_PeakMemory)
    ->Arg(100)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3);

}  // namespace

// Repetitions of the two sides take turns unless the caller says otherwise; --million adds the
// run of a million lookups.
int main(int argc, char** argv) {
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments = {argv[0], interleave.data()};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) != "--million") {
      arguments.push_back(argv[i]);
      continue;
    }
    benchmark::RegisterBenchmark("BM_PeakMemory", BM_PeakMemory)
        ->Arg(1000000)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
  }
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
