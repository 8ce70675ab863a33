// Time from process start to the query window shown, and the idle resident memory after it,
// for the desktop program and for a minimal Qt Widgets program, both on the offscreen
// platform. "Shown" is the moment the window's label has painted: both programs write
// IDQ_PAINTED_TEXT_FILE then.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Outcome of one launch. The memory field stays 0 unless the launch was asked to measure it.
struct Sample {
  double seconds = 0;
  long residentKib = 0;
};

// Keys are a program's name plus " start" or " memory". The benchmarks fill the lists and
// printRatios reads them by the same literal keys, so a renamed capture must be changed there too.
std::map<std::string, std::vector<Sample>>& samples() {
  static std::map<std::string, std::vector<Sample>> all;
  return all;
}

// The folder is made on the first call, and every launch then shares its settings and runtime
// folder.
const std::string& workFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/idq-bench-XXXXXX";
    const std::string made = mkdtemp(pattern) != nullptr ? pattern : "/tmp";
    std::filesystem::create_directories(made + "/config/idcard-query");
    std::filesystem::create_directories(made + "/runtime");
    // XDG requires a runtime folder that only its owner can enter, and Qt warns about other modes.
    chmod((made + "/runtime").c_str(), 0700);
    // Never contacted: no query runs.
    std::ofstream(made + "/config/idcard-query/settings.ini")
        << "[service]\nappCode = 00000000000000000000000000000000\n"
           "baseAddress = http://127.0.0.1:9\n";
    return made;
  }();
  return folder;
}

long residentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    // The label is 6 characters long, and atol skips the blanks after it and stops at the unit:
    // "VmRSS:   51234 kB" gives 51234.
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Starts the program, waits (at most 20 s) until it reports its first paint, optionally lets
// it idle, then ends it.
Sample launch(const char* program, bool measureMemory) {
  const std::string painted = workFolder() + "/painted.txt";
  // A report left by the previous launch would end the wait below at once.
  std::filesystem::remove(painted);
  // Taken before fork, so process creation and exec count towards the start time.
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Set after fork, so only the child's environment changes.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("XDG_CONFIG_HOME", (workFolder() + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (workFolder() + "/runtime").c_str(), 1);
    setenv("IDQ_PAINTED_TEXT_FILE", painted.c_str(), 1);
    freopen("/dev/null", "w", stderr);
    execl(program, program, static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves out the exit handlers and buffered output copied
    // from the parent.
    _exit(127);
  }
  Sample sample;
  const Clock::time_point limit = start + std::chrono::seconds(20);
  // The file's existence is the whole signal; polling adds up to about 200 microseconds to the
  // measured time.
  while (!std::filesystem::exists(painted) && Clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  sample.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  // The time is already fixed here, so the half second of idling does not enter it.
  if (measureMemory) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    sample.residentKib = residentKib(pid);
  }
  kill(pid, SIGTERM);
  // Reaps the child and blocks until it has ended, so two launches never overlap.
  waitpid(pid, nullptr, 0);
  return sample;
}

// The two programs take turns, so that a change in the machine's load between runs weighs on
// both alike; the ratio is taken from the medians.
void startup(benchmark::State& state, const char* name, const char* program, const char* otherName,
             const char* other) {
  launch(program, false);  // warm the caches once
  launch(other, false);
  for (auto _ : state) {
    const Sample sample = launch(program, false);
    state.SetIterationTime(sample.seconds);
    // Only the first program's time is the benchmark's own; the other's goes just into the
    // samples. As startup is registered twice with the roles swapped, a full run gives each
    // program 25 + 25 = 50 start samples.
    samples()[std::string(name) + " start"].push_back(sample);
    samples()[std::string(otherName) + " start"].push_back(launch(other, false));
  }
}

void idleMemory(benchmark::State& state, const char* name, const char* program) {
  long kib = 0;
  for (auto _ : state) {
    const Sample sample = launch(program, true);
    state.SetIterationTime(sample.seconds);
    // The counter shows the last iteration's value, while the printed ratio uses the median of
    // them all.
    kib = sample.residentKib;
    samples()[std::string(name) + " memory"].push_back(sample);
  }
  state.counters["rss_KiB"] = static_cast<double>(kib);
}

// Takes a copy because sorting reorders it. An even count gives the upper middle value: 1, 2, 3, 4
// gives 3.
double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void printRatios() {
  auto medianOf = [](const std::string& key, bool memory) {
    std::vector<double> values;
    for (const Sample& s : samples()[key]) {
      values.push_back(memory ? static_cast<double>(s.residentKib) : s.seconds);
    }
    return median(values);
  };
  const double programStart = medianOf("program start", false);
  const double minimalStart = medianOf("minimal start", false);
  const double programMemory = medianOf("program memory", true);
  const double minimalMemory = medianOf("minimal memory", true);
  // A filtered run leaves some lists empty, and their median of 0 would be a divisor. With only
  // the start benchmarks run, nothing is printed.
  if (minimalStart > 0 && minimalMemory > 0) {
    std::printf("\nstart to shown: program %.1f ms, minimal Qt program %.1f ms, ratio %.2f\n",
                programStart * 1000, minimalStart * 1000, programStart / minimalStart);
    std::printf("idle resident memory: program %.0f KiB, minimal Qt program %.0f KiB, ratio %.2f\n",
                programMemory, minimalMemory, programMemory / minimalMemory);
    std::printf("goal: both ratios within 1.3\n");
  }
}

}  // namespace

// Manual time is needed because the work happens in a child process and the launch also includes
// ending it.
BENCHMARK_CAPTURE(startup, program, "program", IDQ_PROGRAM_PATH, "minimal", IDQ_MINIMAL_PATH)
    ->UseManualTime()
    ->Iterations(25)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(startup, minimal, "minimal", IDQ_MINIMAL_PATH, "program", IDQ_PROGRAM_PATH)
    ->UseManualTime()
    ->Iterations(25)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleMemory, program, "program", IDQ_PROGRAM_PATH)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(idleMemory, minimal, "minimal", IDQ_MINIMAL_PATH)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Must follow the benchmarks, which fill the samples it reads.
  printRatios();
  std::filesystem::remove_all(workFolder());
  return 0;
}
