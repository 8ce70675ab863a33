// Where users stand: whole programs against the stand-in over HTTPS behind a link with 25 ms
// each way (a round trip, RTT, of 50 ms), as a user far from the service sees them.
// idcard-lookup for one number and for 200 distinct numbers at --jobs 1, 4, 8 and 16, beside
// curl for one number, curl -Z --parallel-max 8 for the 200 (also with --parallel-immediate)
// and Python on 8 threads with a kept connection each (lookup_threads.py); a shell loop of one
// idcard-lookup per number over 20 numbers beside the same loop of curl. Spawn to exit, in turns.
//
// The floor of each, in RTTs: a new TLS connection costs 2 (TCP's handshake, then TLS 1.3's),
// and each request on it 1 more. N numbers over J connections at once take 2 + ceil(N / J):
// 3 for one number, 202, 52, 27 and 15 for 200 at 1, 4, 8 and 16; a loop of 20 processes, each
// on a connection of its own, 20 times 3. Each run reports its
// time in RTTs, that over its floor, and the connections it opened through the link.
//
// IDQ_BASELINE_LOOKUP may name another idcard-lookup (an earlier build, say): its runs for one
// number and for the 200 take turns with the others in the same session, as "baseline" rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/query/CardNumber.h"
#include "bench/link/LatencyLink.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/Median.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TestAuthority.h"

namespace {

using namespace std::chrono_literals;
using idq::kit::ChildProcess;
using idq::kit::median;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr auto kOneWay = 25ms;
constexpr double kRtt = 2 * std::chrono::duration<double>(kOneWay).count();
constexpr int kNumbers = 200;
constexpr int kLoopNumbers = 20;

// 18-character numbers of Dongcheng, Beijing, born in 1990, each with its check character,
// all different.
std::vector<std::string> validNumbers(int count) {
  std::vector<std::string> numbers;
  for (int i = 0; i < count; ++i) {
    char first17[18];
    std::snprintf(first17, sizeof first17, "1101011990%02d%02d%03d", i % 12 + 1, i / 12 % 28 + 1,
                  100 + i % 900);
    numbers.push_back(std::string(first17) + idq::checkCharacter(first17));
  }
  return numbers;
}

// The stand-in over HTTPS with a certificate of the test authority, the link in front of it,
// a settings folder naming the link, the CA bundle with the authority, and the inputs.
class Scene {
 public:
  static Scene& get() {
    static Scene scene;
    return scene;
  }
  [[nodiscard]] bool ready() const { return ready_; }
  [[nodiscard]] const idq::bench::LatencyLink& link() const { return *link_; }
  [[nodiscard]] const std::string& number() const { return numbers_.front(); }
  [[nodiscard]] std::string numbersFile() const { return folder_.filePath("numbers"); }
  [[nodiscard]] std::string errorsFile() const { return folder_.filePath("errors"); }
  [[nodiscard]] const std::vector<std::string>& numbers() const { return numbers_; }
  // The address idcard-lookup asks for `number` at, as curl and the shell loops are given it.
  [[nodiscard]] std::string lookupUrl(const std::string& number) const {
    return address_ + "/IDcard?cardno=" + number;
  }
  // curl's configuration for the first `count` numbers; 0 gives the header alone.
  [[nodiscard]] std::string curlConfig(int count) const {
    return folder_.filePath("curl-" + std::to_string(count));
  }
  [[nodiscard]] std::map<std::string, std::string> environment() const {
    return {{"XDG_CONFIG_HOME", folder_.filePath("config")},
            {"CURL_CA_BUNDLE", bundle_},
            {"LANG", "C.UTF-8"},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""}};
  }

 private:
  Scene() : numbers_(validNumbers(kNumbers)) {
    bundle_ = authority_.systemBundleWithAuthority();
    std::filesystem::create_directories(folder_.filePath("standin"));
    if (bundle_.empty() || !standin_.start(IDQ_STANDIN_PATH, folder_.filePath("standin"), kCode,
                                           {"--tls-cert", authority_.certificatePath(), "--tls-key",
                                            authority_.keyPath()})) {
      return;
    }
    link_ = std::make_unique<idq::bench::LatencyLink>(standin_.port(), kOneWay);
    if (link_->port() < 0) return;
    address_ = "https://127.0.0.1:" + std::to_string(link_->port());
    writeSettings(folder_.filePath("config"), address_);
    std::ofstream list(numbersFile());
    for (const std::string& number : numbers_) list << number << "\n";
    for (const int count : {0, 1, kNumbers}) {
      std::ofstream config(curlConfig(count));
      config << "silent\nshow-error\nfail\nheader = \"Authorization: APPCODE " << kCode << "\"\n";
      for (int i = 0; i < count; ++i) {
        config << "url = \"" << lookupUrl(numbers_[i]) << "\"\noutput = \"/dev/null\"\n";
      }
    }
    ready_ = true;
  }

  // The settings file as the programs want it: the folders 0700, the file 0600.
  static void writeSettings(const std::string& home, const std::string& address) {
    std::filesystem::create_directories(home + "/idcard-query");
    chmod(home.c_str(), 0700);
    chmod((home + "/idcard-query").c_str(), 0700);
    const std::string path = home + "/idcard-query/settings.ini";
    std::ofstream(path) << "[service]\nappCode = " << kCode << "\nbaseAddress = " << address
                        << "\n";
    chmod(path.c_str(), 0600);
  }

  idq::kit::TemporaryFolder folder_;
  idq::kit::TestAuthority authority_;
  std::vector<std::string> numbers_;
  std::string bundle_;
  std::string address_;
  idq::kit::StandinProcess standin_;
  std::unique_ptr<idq::bench::LatencyLink> link_;
  bool ready_ = false;
};

// The figures of every repetition, for the table at the end.
struct Row {
  std::string name;
  double floorRtts = 0;
  std::vector<double> rtts;
  std::vector<int> connections;
};
std::vector<Row>& table() {
  static std::vector<Row> rows;
  return rows;
}
Row& rowOf(const std::string& name) {
  std::vector<Row>& rows = table();
  const auto found =
      std::find_if(rows.begin(), rows.end(), [&](const Row& row) { return row.name == name; });
  return found != rows.end() ? *found : rows.emplace_back(Row{name, 0, {}, {}});
}

// Runs the program once per iteration, spawn to exit; it must exit with status 0.
void timeRuns(benchmark::State& state, const std::string& name, double floorRtts,
              const std::vector<std::string>& argv, const std::string& input = "") {
  Scene& scene = Scene::get();
  if (!scene.ready()) return state.SkipWithError("the stand-in or the link did not start");
  Row& row = rowOf(name);
  row.floorRtts = floorRtts;
  for (auto _ : state) {
    ChildProcess program;
    program.readInputFrom(input);
    const int connectionsBefore = scene.link().connectionCount();
    const auto start = std::chrono::steady_clock::now();
    int status = -1;
    const std::string errors = scene.errorsFile();
    if (!program.start(argv, scene.environment(), "", errors) ||
        !program.waitExit(std::chrono::minutes(2), status) || status != 0) {
      // Kept for the run: the benchmark library holds on to the text.
      static std::string failure;
      const std::string said = idq::kit::readFile(errors);
      failure = name + " failed: " + said.substr(0, said.find('\n'));
      return state.SkipWithError(failure.c_str());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    row.rtts.push_back(seconds / kRtt);
    row.connections.push_back(scene.link().connectionCount() - connectionsBefore);
    state.counters["RTTs"] = seconds / kRtt;
    state.counters["floor_RTTs"] = floorRtts;
    state.counters["of_floor"] = seconds / kRtt / floorRtts;
    state.counters["connections"] = row.connections.back();
  }
}

double floorRtts(int numbers, int jobs) { return 2.0 + (numbers + jobs - 1) / jobs; }

// One process a repetition, timed by hand.
void oneRunEach(benchmark::internal::Benchmark* benchmark) {
  benchmark->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
}

void lookupOneNumber(benchmark::State& state, const std::string& program, const std::string& name) {
  timeRuns(state, name + ", 1 number", floorRtts(1, 1), {program, Scene::get().number()});
}

void BM_LookupOneNumber(benchmark::State& state) {
  lookupOneNumber(state, IDQ_LOOKUP_PATH, "idcard-lookup");
}
BENCHMARK(BM_LookupOneNumber)->Apply(oneRunEach);

void BM_CurlOneNumber(benchmark::State& state) {
  timeRuns(state, "curl, 1 number", floorRtts(1, 1),
           {IDQ_CURL_PATH, "-K", Scene::get().curlConfig(1)});
}
BENCHMARK(BM_CurlOneNumber)->Apply(oneRunEach);

void lookupNumbers(benchmark::State& state, const std::string& program, const std::string& name) {
  const int jobs = static_cast<int>(state.range(0));
  timeRuns(state, name + ", 200 numbers, --jobs " + std::to_string(jobs), floorRtts(kNumbers, jobs),
           {program, "--jobs", std::to_string(jobs), "-"}, Scene::get().numbersFile());
}

void BM_LookupNumbers(benchmark::State& state) {
  lookupNumbers(state, IDQ_LOOKUP_PATH, "idcard-lookup");
}
BENCHMARK(BM_LookupNumbers)->Arg(1)->Arg(4)->Arg(8)->Arg(16)->Apply(oneRunEach);

// The same runs of the baseline program, when one is named.
void registerBaseline() {
  const char* baseline = std::getenv("IDQ_BASELINE_LOOKUP");
  if (baseline == nullptr || *baseline == '\0') return;
  const std::string program = baseline;
  benchmark::RegisterBenchmark("BM_BaselineLookupOneNumber", [program](benchmark::State& state) {
    lookupOneNumber(state, program, "baseline idcard-lookup");
  })->Apply(oneRunEach);
  benchmark::RegisterBenchmark("BM_BaselineLookupNumbers",
                               [program](benchmark::State& state) {
                                 lookupNumbers(state, program, "baseline idcard-lookup");
                               })
      ->Arg(1)
      ->Arg(4)
      ->Arg(8)
      ->Arg(16)
      ->Apply(oneRunEach);
}

void BM_CurlParallelNumbers(benchmark::State& state) {
  timeRuns(state, "curl -Z --parallel-max 8, 200 numbers", floorRtts(kNumbers, 8),
           {IDQ_CURL_PATH, "-Z", "--parallel-max", "8", "-K", Scene::get().curlConfig(kNumbers)});
}
BENCHMARK(BM_CurlParallelNumbers)->Apply(oneRunEach);

// The same, opening its connections at once instead of first waiting to see whether the first
// one could carry them all (HTTP/2, which the stand-in does not speak).
void BM_CurlParallelImmediateNumbers(benchmark::State& state) {
  timeRuns(state, "curl -Z --parallel-immediate, 200 numbers", floorRtts(kNumbers, 8),
           {IDQ_CURL_PATH, "-Z", "--parallel-max", "8", "--parallel-immediate", "-K",
            Scene::get().curlConfig(kNumbers)});
}
BENCHMARK(BM_CurlParallelImmediateNumbers)->Apply(oneRunEach);

void BM_PythonThreadsNumbers(benchmark::State& state) {
  timeRuns(state, "Python, 8 threads, 200 numbers", floorRtts(kNumbers, 8),
           {"/usr/bin/python3", IDQ_LOOKUP_THREADS_PY, "8", Scene::get().numbersFile()});
}
BENCHMARK(BM_PythonThreadsNumbers)->Apply(oneRunEach);

// A shell loop of one process per number over the first 20, as a user without --jobs or a
// list would write it; `body` names the number $n. It stops at the first failure.
std::vector<std::string> shellLoop(const std::string& body) {
  std::string script = "for n in";
  for (int i = 0; i < kLoopNumbers; ++i) script += " " + Scene::get().numbers()[i];
  return {"/bin/sh", "-c", script + "; do " + body + " || exit 1; done"};
}

void BM_LookupShellLoop(benchmark::State& state) {
  timeRuns(state, "shell loop of idcard-lookup, 20 numbers", kLoopNumbers * floorRtts(1, 1),
           shellLoop(std::string("'") + IDQ_LOOKUP_PATH + "' \"$n\""));
}
BENCHMARK(BM_LookupShellLoop)->Apply(oneRunEach);

void BM_CurlShellLoop(benchmark::State& state) {
  timeRuns(state, "shell loop of curl, 20 numbers", kLoopNumbers * floorRtts(1, 1),
           shellLoop(std::string("'") + IDQ_CURL_PATH + "' -K '" + Scene::get().curlConfig(0) +
                     "' -o /dev/null \"" + Scene::get().lookupUrl("$n") + "\""));
}
BENCHMARK(BM_CurlShellLoop)->Apply(oneRunEach);

void printTable() {
  std::printf("\nWhere users stand: RTT %.0f ms, HTTPS, medians of the runs (min to max)\n",
              kRtt * 1000);
  std::printf("%-40s %8s %17s %6s %9s %12s\n", "run", "RTTs", "range", "floor", "of floor",
              "connections");
  // Alike runs together: by their floor, then by name.
  std::vector<Row> rows = table();
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.floorRtts != b.floorRtts ? a.floorRtts < b.floorRtts : a.name < b.name;
  });
  for (const Row& row : rows) {
    if (row.rtts.empty()) continue;
    const auto [low, high] = std::minmax_element(row.rtts.begin(), row.rtts.end());
    const auto [fewest, most] = std::minmax_element(row.connections.begin(), row.connections.end());
    const double middle = median(row.rtts);
    std::printf("%-40s %8.1f %8.1f to %6.1f %6.0f %9.2f %6d to %3d\n", row.name.c_str(), middle,
                *low, *high, row.floorRtts, middle / row.floorRtts, *fewest, *most);
  }
}

}  // namespace

// Repetitions take turns unless the caller says otherwise; every run is one process.
int main(int argc, char** argv) {
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::string repetitions = "--benchmark_repetitions=3";
  std::vector<char*> arguments = {argv[0], interleave.data(), repetitions.data()};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  registerBaseline();
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
