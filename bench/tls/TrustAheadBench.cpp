// The first lookup of a fresh process over HTTPS (loopback, the test CA appended to a copy of
// the system bundle, in CURL_CA_BUNDLE): the CA store loaded on a thread of its own from the
// start of main, so that it overlaps the set-up and the connect, against the store loaded by
// the handshake itself, the two in turn each repetition. Beside them: the same first lookup
// over plain HTTP (no store at all), and OpenSSL loading the same bundle into a context alone.
// Each time runs from the start of the helper's main to the whole answer, so the process's
// own start (the same for all) is left out. A loopback connect takes no time, so a second case
// has the helper wait 20 ms, idle, before its request, as a connect to a distant service would.
#include <benchmark/benchmark.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "bench/tls/TlsBench.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/Median.h"
#include "tests/kit/TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;
using idq::kit::ChildProcess;
using idq::kit::LoopbackServer;
using Clock = std::chrono::steady_clock;

const std::string kAnswer = "{\"error_code\":0,\"reason\":\"ok\",\"result\":{}}";

std::map<std::string, std::vector<double>>& samples() {
  static std::map<std::string, std::vector<double>> all;
  return all;
}

double median(const std::string& key) { return idq::kit::median(samples()[key]); }

struct Session {
  idq::kit::TestCertificate certificate;
  idq::bench::BenchBundle bundle{certificate};
  LoopbackServer plain{[](const std::string&) { return idq::bench::keptReply(kAnswer); }};
  LoopbackServer secure{[](const std::string&) { return idq::bench::keptReply(kAnswer); },
                        &certificate};
  idq::kit::TemporaryFolder folder;
};

Session& session() {
  static Session instance;
  return instance;
}

// The helper's own figure for one first lookup, 0 when it failed.
double firstLookupMs(const std::string& mode, const LoopbackServer& server, int waitMs) {
  Session& s = session();
  const std::string output = s.folder.filePath("first-lookup.txt");
  ChildProcess helper;
  if (!helper.start({IDQ_FIRST_LOOKUP_PATH, mode, server.url("/IDcard?cardno=110101199003071233"),
                     std::to_string(kAnswer.size()), std::to_string(waitMs)},
                    {{"CURL_CA_BUNDLE", s.bundle.path()}}, output, "")) {
    return 0;
  }
  int status = -1;
  if (!helper.waitExit(30s, status) || status != 0) return 0;
  return std::atof(idq::kit::readFile(output).c_str());
}

// OpenSSL alone: a new context and the same bundle loaded into it, in this process.
double storeAloneMs() {
  const Clock::time_point start = Clock::now();
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  const bool loaded =
      context != nullptr &&
      SSL_CTX_load_verify_locations(context, session().bundle.path().c_str(), nullptr) == 1;
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  SSL_CTX_free(context);
  return loaded ? ms : 0;
}

std::string key(const std::string& what, int waitMs) { return what + " " + std::to_string(waitMs); }

// state.range(0): the idle wait before the request, in ms.
void firstLookup(benchmark::State& state) {
  Session& s = session();
  const int waitMs = static_cast<int>(state.range(0));
  if (!s.bundle.made()) return state.SkipWithError("the test CA or the bundle could not be made");
  for (auto _ : state) {
    for (const char* mode : {"late", "ahead"}) {
      const double ms = firstLookupMs(mode, s.secure, waitMs);
      if (ms == 0) return state.SkipWithError("the helper's HTTPS lookup failed");
      samples()[key(std::string("https ") + mode, waitMs)].push_back(ms);
      if (std::string(mode) == "ahead") state.SetIterationTime(ms / 1000);
    }
    const double plain = firstLookupMs("ahead", s.plain, waitMs);
    if (plain == 0) return state.SkipWithError("the helper's HTTP lookup failed");
    samples()[key("http", waitMs)].push_back(plain);
    const double store = storeAloneMs();
    if (store == 0) return state.SkipWithError("OpenSSL could not load the bundle");
    samples()["store alone"].push_back(store);
  }
}

void printTable() {
  if (samples().empty()) return;
  std::printf("\nfirst lookup of a process, from main to the whole answer (medians)\n");
  for (const int waitMs : {0, 20}) {
    const double late = median(key("https late", waitMs));
    const double ahead = median(key("https ahead", waitMs));
    if (late == 0) continue;
    std::printf("idle wait before the request %d ms, %zu runs each:\n", waitMs,
                samples()[key("https late", waitMs)].size());
    std::printf("  HTTPS, store loaded by the handshake  %7.2f ms\n", late);
    std::printf("  HTTPS, store loaded ahead             %7.2f ms  (%.2f of it, %.2f ms less)\n",
                ahead, ahead / late, late - ahead);
    std::printf("  HTTP, no store                        %7.2f ms\n", median(key("http", waitMs)));
  }
  std::printf("OpenSSL loading the bundle alone, in a warm process: %.2f ms\n",
              median("store alone"));
}

BENCHMARK(firstLookup)
    ->Arg(0)
    ->Arg(20)
    ->UseManualTime()
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
