// WebRequest reading a 100 MiB body from a loopback server, next to the curl command line tool
// fetching the same URL into /dev/null. Goals: wall time within 1.3x of curl, peak memory
// below 2.5x the body size.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "tests/support/LoopbackServer.h"
#include "web/WebRequest.h"

extern char** environ;

namespace {

using idq::support::LoopbackServer;
using idq::support::Reply;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kBodySize = 100ull * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;

// "/body" declares its length; "/undeclared" is read until the server closes.
LoopbackServer& server() {
  static LoopbackServer instance([](const std::string& request) {
    if (request.rfind("GET /undeclared ", 0) == 0) {
      return Reply{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n", kBodySize};
    }
    return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) +
                     "\r\nConnection: close\r\n\r\n",
                 kBodySize};
  });
  return instance;
}

// Seconds per fetch of the curl tool, for the ratio the WebRequest run reports.
double curlSecondsPerFetch = 0;

// Resident kilobytes from /proc/self/status: "VmRSS" now, or "VmHWM" the peak.
long statusKilobytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return 0;
}

// Lets the peak start again from what is resident now.
void resetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void BM_CurlTool(benchmark::State& state) {
  const std::string url = server().url("/body");
  std::vector<char*> argv = {const_cast<char*>("curl"),      const_cast<char*>("-s"),
                             const_cast<char*>("-o"),        const_cast<char*>("/dev/null"),
                             const_cast<char*>(url.c_str()), nullptr};
  long peakKilobytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    pid_t child = -1;
    if (posix_spawnp(&child, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("curl could not be started");
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("curl failed");
      return;
    }
    peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
  }
  curlSecondsPerFetch = seconds / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = static_cast<double>(peakKilobytes) / 1024.0;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void fetchWithWebRequest(benchmark::State& state, const std::string& path) {
  const idq::Text url(server().url(path));
  long peakGrowthKilobytes = 0;
  double seconds = 0;
  for (auto _ : state) {
    resetResidentPeak();
    const long before = statusKilobytes("VmRSS");
    const auto start = Clock::now();
    {
      const idq::Bytes body = idq::WebRequest(url);
      if (static_cast<std::uint64_t>(body.length()) != kBodySize) {
        state.SkipWithError("short body");
        return;
      }
      benchmark::DoNotOptimize(body.data());
    }
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    peakGrowthKilobytes = std::max(peakGrowthKilobytes, statusKilobytes("VmHWM") - before);
  }
  const double perFetch = seconds / static_cast<double>(state.iterations());
  state.counters["peak_MiB"] = static_cast<double>(peakGrowthKilobytes) / 1024.0;
  state.counters["peak_per_body"] =
      static_cast<double>(peakGrowthKilobytes) * 1024.0 / static_cast<double>(kBodySize);
  if (curlSecondsPerFetch > 0) state.counters["time_per_curl"] = perFetch / curlSecondsPerFetch;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void BM_WebRequest(benchmark::State& state) { fetchWithWebRequest(state, "/body"); }

// Without a declared length the body grows by doubling.
void BM_WebRequestUndeclaredLength(benchmark::State& state) {
  fetchWithWebRequest(state, "/undeclared");
}

// The curl run goes first so that the WebRequest run can report the ratio to it.
BENCHMARK(BM_CurlTool)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WebRequest)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_WebRequestUndeclaredLength)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
