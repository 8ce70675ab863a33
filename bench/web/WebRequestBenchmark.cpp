// WebRequest reading a 100 MiB body from a loopback server, beside libcurl itself in the same
// process on the same URL: an easy handle whose write callback drops the bytes. The two take
// turns repetition by repetition, so that both see the same load. Goals: wall time within 1.3x
// of libcurl, peak memory below 2.5x the body size. Its HTTPS twin reads the same body from a
// loopback TLS service that keeps connections open (the test CA appended to a copy of the
// system bundle, in CURL_CA_BUNDLE), beside its floor: OpenSSL with its store loaded once,
// reading the body on a kept connection of a twin service.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "bench/tls/TlsBench.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/Median.h"
#include "web/WebRequest.h"

namespace {

using idq::kit::LoopbackServer;
using idq::kit::median;
using idq::kit::Reply;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kBodySize = 100ull * 1024 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;
// The read buffer WebRequest asks libcurl for, given to the baseline too.
constexpr long kReadBuffer = 100 * 1024;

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

idq::kit::Reply declaredBody() {
  return Reply{"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodySize) + "\r\n\r\n",
               kBodySize, Reply::Then::KeepOpen};
}

// The HTTPS services: one for WebRequest, whose connection stays in its pool, and its twin for
// the floor's kept connection (each serves one connection at a time).
struct SecureServices {
  idq::kit::TestCertificate certificate;
  idq::bench::BenchBundle bundle{certificate};
  LoopbackServer subject{[](const std::string&) { return declaredBody(); }, &certificate};
  LoopbackServer floor{[](const std::string&) { return declaredBody(); }, &certificate};
};

SecureServices& secureServices() {
  static SecureServices instance;
  return instance;
}

std::map<std::string, std::vector<double>>& samples() {
  static std::map<std::string, std::vector<double>> all;
  return all;
}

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

std::size_t dropBytes(char*, std::size_t size, std::size_t count, void* received) {
  *static_cast<std::uint64_t*>(received) += size * count;
  return size * count;
}

// Seconds for one fetch by a fresh libcurl easy handle; 0 when it fails.
double libcurlSeconds(const std::string& url) {
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return 0;
  std::uint64_t received = 0;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_PROXY, "");
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReadBuffer);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &dropBytes);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  const auto start = Clock::now();
  const CURLcode result = curl_easy_perform(handle);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  curl_easy_cleanup(handle);
  return result == CURLE_OK && received == kBodySize ? seconds : 0;
}

// Each repetition runs libcurl, then WebRequest, on the same path.
void fetchBesideLibcurl(benchmark::State& state, const char* path) {
  const std::string url = server().url(path);
  const idq::Text address(url);
  long peakGrowthKilobytes = 0;
  for (auto _ : state) {
    const double baseline = libcurlSeconds(url);
    if (baseline == 0) return state.SkipWithError("libcurl's fetch failed");
    resetResidentPeak();
    const long before = statusKilobytes("VmRSS");
    const auto start = Clock::now();
    {
      const idq::Bytes body = idq::WebRequest(address);
      if (static_cast<std::uint64_t>(body.length()) != kBodySize) {
        return state.SkipWithError("short body");
      }
      benchmark::DoNotOptimize(body.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    peakGrowthKilobytes = std::max(peakGrowthKilobytes, statusKilobytes("VmHWM") - before);
    state.SetIterationTime(seconds);
    samples()[std::string(path) + " libcurl"].push_back(baseline);
    samples()[std::string(path) + " WebRequest"].push_back(seconds);
  }
  const double ours = median(samples()[std::string(path) + " WebRequest"]);
  const double theirs = median(samples()[std::string(path) + " libcurl"]);
  state.counters["libcurl_ms"] = theirs * 1000;
  state.counters["time_per_libcurl"] = theirs > 0 ? ours / theirs : 0;
  state.counters["peak_MiB"] = static_cast<double>(peakGrowthKilobytes) / 1024.0;
  state.counters["peak_per_body"] =
      static_cast<double>(peakGrowthKilobytes) * 1024.0 / static_cast<double>(kBodySize);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

// Each repetition runs the OpenSSL floor, then WebRequest, over HTTPS.
void fetchOverHttps(benchmark::State& state) {
  SecureServices& services = secureServices();
  if (!services.bundle.made()) return state.SkipWithError("no test CA");
  idq::bench::FloorClient floor(services.bundle.path());
  if (!floor.ready()) return state.SkipWithError("the floor's store did not load");
  const int floorPort = services.floor.port();
  const std::string request =
      "GET /body HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(floorPort) + "\r\n\r\n";
  const idq::Text address(services.subject.url("/body"));
  for (auto _ : state) {
    auto start = Clock::now();
    if (!floor.exchange(floorPort, request)) return state.SkipWithError("the floor failed");
    samples()["https floor"].push_back(std::chrono::duration<double>(Clock::now() - start).count());
    start = Clock::now();
    {
      const idq::Bytes body = idq::WebRequest(address);
      if (static_cast<std::uint64_t>(body.length()) != kBodySize) {
        return state.SkipWithError("short body over HTTPS");
      }
      benchmark::DoNotOptimize(body.data());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.SetIterationTime(seconds);
    samples()["https WebRequest"].push_back(seconds);
  }
  const double ours = median(samples()["https WebRequest"]);
  const double theirs = median(samples()["https floor"]);
  state.counters["floor_ms"] = theirs * 1000;
  state.counters["time_per_floor"] = theirs > 0 ? ours / theirs : 0;
  state.counters["tls_connections"] = services.subject.connectionCount();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBodySize));
}

void printRatios() {
  std::printf("\nmedians, WebRequest beside libcurl in turn on the same URL\n");
  for (const char* path : {"/body", "/undeclared"}) {
    const double ours = median(samples()[std::string(path) + " WebRequest"]);
    const double theirs = median(samples()[std::string(path) + " libcurl"]);
    if (theirs <= 0) continue;
    std::printf("%-12s WebRequest %7.1f ms  libcurl %7.1f ms  ratio %.2f%s\n", path, ours * 1000,
                theirs * 1000, ours / theirs,
                std::string(path) == "/body" ? "  goal within 1.3" : "  (no goal)");
  }
  const double ours = median(samples()["https WebRequest"]);
  const double floor = median(samples()["https floor"]);
  if (floor > 0) {
    std::printf(
        "%-12s WebRequest %7.1f ms  OpenSSL %7.1f ms  ratio %.2f  (HTTPS, kept connections)\n",
        "/body", ours * 1000, floor * 1000, ours / floor);
  }
}

BENCHMARK_CAPTURE(fetchBesideLibcurl, declared_length, "/body")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
BENCHMARK(fetchOverHttps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
// Without a declared length the body grows by doubling.
BENCHMARK_CAPTURE(fetchBesideLibcurl, undeclared_length, "/undeclared")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

int main(int argc, char** argv) {
  // The store is read once, at the first HTTPS request; the test CA must be in it.
  if (secureServices().bundle.made()) {
    setenv("CURL_CA_BUNDLE", secureServices().bundle.path().c_str(), 1);
  }
  idq::PrepareWebRequest();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printRatios();
  return 0;
}
