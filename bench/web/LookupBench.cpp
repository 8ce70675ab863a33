// Lookups against a loopback service that keeps connections open, over HTTP and over HTTPS
// (the test CA appended to a copy of the system bundle, in CURL_CA_BUNDLE), each beside its
// floor in the same run: the same exchanges by a plain client on one kept connection (for
// HTTPS, OpenSSL with its store loaded once). Measured: 200 numbers through idcard-lookup, and
// 200 calls of the lookup fetch in this process; the subjects take turns each repetition.
// Goals: 200 lookups over HTTPS within 1.3x the same over HTTP, at most one TLS connection
// per 10 lookups.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/fetch/WebLookupFetch.h"
#include "bench/tls/TlsBench.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/Median.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;
using idq::bench::BenchBundle;
using idq::bench::FloorClient;
using idq::kit::ChildProcess;
using idq::kit::LoopbackServer;
using idq::kit::TestCertificate;
using Clock = std::chrono::steady_clock;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr int kLookups = 200;
const char* const kNumbers[] = {"110101199003071233", "440304198812120025"};
const std::string kAnswer =
    "{\"error_code\":0,\"reason\":\"ok\",\"result\":{\"cardNo\":\"110101199003071233\","
    "\"sex\":\"\xe7\x94\xb7\",\"birthday\":\"1990-03-07\",\"address\":\"\xe5\x8c\x97\xe4\xba\xac"
    "\xe5\xb8\x82\xe4\xb8\x9c\xe5\x9f\x8e\xe5\x8c\xba\",\"area\":\"\xe5\x8c\x97\xe4\xba\xac\","
    "\"province\":\"\xe5\x8c\x97\xe4\xba\xac\",\"city\":\"\",\"prefecture\":\"\","
    "\"isValid\":\"1\"}}";

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

std::map<std::string, std::vector<double>>& samples() {
  static std::map<std::string, std::vector<double>> all;
  return all;
}

double median(const std::string& key) { return idq::kit::median(samples()[key]); }

// The two services, the bundle and a settings folder for each scheme, once for the run.
struct Session {
  Session()
      : bundle(certificate),
        plain([](const std::string&) { return idq::bench::keptReply(kAnswer); }),
        secure([](const std::string&) { return idq::bench::keptReply(kAnswer); }, &certificate) {
    if (!bundle.made()) {
      problem = "the test CA or the bundle could not be made";
      return;
    }
    for (const bool tls : {false, true}) {
      if (idq::kit::writeSettingsFile(configHome(tls), kCode, address(tls)).empty()) {
        problem = "the settings file could not be written";
        return;
      }
    }
    setenv("CURL_CA_BUNDLE", bundle.path().c_str(), 1);
  }
  [[nodiscard]] std::string configHome(bool tls) const {
    return folder + (tls ? "/https" : "/http");
  }
  [[nodiscard]] std::string address(bool tls) const {
    return std::string(tls ? "https" : "http") +
           "://127.0.0.1:" + std::to_string(server(tls).port());
  }
  [[nodiscard]] const LoopbackServer& server(bool tls) const { return tls ? secure : plain; }

  TestCertificate certificate;
  BenchBundle bundle;
  LoopbackServer plain;
  LoopbackServer secure;
  idq::kit::TemporaryFolder temporary;
  const std::string folder = temporary.path();
  std::string problem;
};

Session& session() {
  static Session instance;
  return instance;
}

// `count` distinct numbers of a real form with their check characters, so that idcard-lookup
// looks each one up (it looks a repeated number up once) and warns of none.
std::vector<std::string> distinctNumbers(int count) {
  static constexpr int kWeights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  std::vector<std::string> numbers;
  for (int i = 0; i < count; ++i) {
    char body[18];
    std::snprintf(body, sizeof body, "11010119900307%03d", i % 1000);
    int sum = 0;
    for (int digit = 0; digit < 17; ++digit) sum += (body[digit] - '0') * kWeights[digit];
    numbers.push_back(std::string(body) + "10X98765432"[sum % 11]);
  }
  return numbers;
}

// Milliseconds for idcard-lookup to look up 200 distinct numbers one after another, as the
// service's connection is kept; 0 when it fails.
double programMs(bool tls) {
  Session& s = session();
  std::vector<std::string> argv = {IDQ_LOOKUP_PATH, "--jobs", "1"};
  for (const std::string& number : distinctNumbers(kLookups)) argv.push_back(number);
  ChildProcess program;
  const Clock::time_point start = Clock::now();
  if (!program.start(argv,
                     {{"XDG_CONFIG_HOME", s.configHome(tls)},
                      {"CURL_CA_BUNDLE", s.bundle.path()},
                      {"LC_ALL", "C"}},
                     "", "")) {
    return 0;
  }
  int status = -1;
  if (!program.waitExit(60s, status)) return 0;
  const double ms = milliseconds(Clock::now() - start);
  return status == 0 ? ms : 0;
}

// Milliseconds for 200 exchanges by the plain client on one connection, after its store is
// loaded (timed apart); 0 on failure.
double floorMs(bool tls) {
  Session& s = session();
  const int port = s.server(tls).port();
  const Clock::time_point loading = Clock::now();
  FloorClient client(tls ? s.bundle.path() : std::string());
  if (!client.ready()) return 0;
  const Clock::time_point start = Clock::now();
  samples()[std::string("floor store ") + (tls ? "https" : "http")].push_back(
      milliseconds(start - loading));
  for (int i = 0; i < kLookups; ++i) {
    if (!client.exchange(port, idq::bench::lookupRequest(port, kNumbers[i % 2], kCode, tls))) {
      return 0;
    }
  }
  const double ms = milliseconds(Clock::now() - start);
  client.disconnect();
  return ms;
}

// Milliseconds for 200 calls of the lookup fetch in this process; 0 on failure.
double fetchMs(idq::WebLookupFetch& fetch, bool tls) {
  Session& s = session();
  const idq::Text header(std::string("Authorization:APPCODE ") + kCode);
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < kLookups; ++i) {
    const idq::Text address(s.address(tls) + "/IDcard?cardno=" + kNumbers[i % 2]);
    const idq::FetchResult result = fetch.fetch(address, header);
    if (!result.failure.isEmpty() || result.body.length() != static_cast<int>(kAnswer.size())) {
      return 0;
    }
  }
  return milliseconds(Clock::now() - start);
}

// The program over HTTP, over HTTPS, and each floor, in turn every repetition.
void lookupProgram(benchmark::State& state) {
  Session& s = session();
  if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
  for (auto _ : state) {
    for (const bool tls : {false, true}) {
      const int connectionsBefore = s.server(tls).connectionCount();
      const double ms = programMs(tls);
      if (ms == 0) return state.SkipWithError("idcard-lookup failed");
      const std::string scheme = tls ? "https" : "http";
      samples()["program " + scheme].push_back(ms);
      samples()["program " + scheme + " connections"].push_back(s.server(tls).connectionCount() -
                                                                connectionsBefore);
      if (tls) state.SetIterationTime(ms / 1000);
      const double floor = floorMs(tls);
      if (floor == 0) return state.SkipWithError("the floor's exchange failed");
      samples()["floor " + scheme].push_back(floor);
    }
  }
}

void lookupFetch(benchmark::State& state) {
  Session& s = session();
  if (!s.problem.empty()) return state.SkipWithError(s.problem.c_str());
  idq::WebLookupFetch fetch;
  fetch.prepareAhead();
  for (auto _ : state) {
    for (const bool tls : {false, true}) {
      const int connectionsBefore = s.server(tls).connectionCount();
      const double ms = fetchMs(fetch, tls);
      if (ms == 0) return state.SkipWithError("the lookup fetch failed");
      const std::string scheme = tls ? "https" : "http";
      samples()["fetch " + scheme].push_back(ms);
      samples()["fetch " + scheme + " connections"].push_back(s.server(tls).connectionCount() -
                                                              connectionsBefore);
      if (tls) state.SetIterationTime(ms / 1000);
    }
  }
}

void printTable() {
  if (samples().empty()) return;
  std::printf("\nmedians of %d lookups; the subjects took turns each repetition\n", kLookups);
  for (const char* who : {"program", "fetch"}) {
    const double http = median(std::string(who) + " http");
    const double https = median(std::string(who) + " https");
    if (http <= 0) continue;
    std::printf("%-8s HTTP  %8.2f ms (%.3f ms a lookup)  floor %8.2f ms  ratio %.2f\n", who, http,
                http / kLookups, median("floor http"), http / median("floor http"));
    std::printf("%-8s HTTPS %8.2f ms (%.3f ms a lookup)  floor %8.2f ms  ratio %.2f\n", who, https,
                https / kLookups, median("floor https"), https / median("floor https"));
    std::printf("%-8s (the floor's store took %.2f ms to load, once)\n", who,
                median("floor store https"));
    std::printf(
        "%-8s HTTPS per HTTP %.2f  goal within 1.3; TLS connections per %d lookups %.0f  "
        "goal at most %d\n",
        who, https / http, kLookups, median(std::string(who) + " https connections"),
        kLookups / 10);
  }
}

BENCHMARK(lookupProgram)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(lookupFetch)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
