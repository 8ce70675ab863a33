// One lookup exchange with the stand-in (connect, request, the whole answer) while 40 silent
// clients that reconnect at once hold connections to it: with room for them all, and with
// twice as many of them as there are slots. Beside it, in the same run: the same exchange with
// the idle stand-in, and as the physical floor the same request answered with the same bytes
// by a loopback server that serves one connection at a time. Goal: every lookup answered
// within a second; the worst one is reported as max_ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "standin/StandinService.h"
#include "tests/kit/LoopbackClient.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"

namespace {

using idq::kit::LoopbackServer;
using idq::kit::Reply;
using idq::kit::SilentClients;
using idq::kit::StandinProcess;
using Clock = std::chrono::steady_clock;

constexpr const char* kCode = "3f9d2c7a1e5b4f608a2d9c3e7b1f5a40";
constexpr const char* kNumber = "110101199003071234";
constexpr auto kDeadline = std::chrono::seconds(10);
constexpr int kSilent = 40;

const std::string& lookupRequest() {
  static const std::string request = std::string("GET /IDcard?cardno=") + kNumber +
                                     " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: APPCODE " +
                                     kCode + "\r\nConnection: close\r\n\r\n";
  return request;
}

// A stand-in of its own in a temporary folder, for the whole run.
class Standin {
 public:
  explicit Standin(const std::vector<std::string>& switches) {
    if (!process_.start(IDQ_STANDIN_PATH, folder_.path(), kCode, switches)) process_.stop();
  }
  ~Standin() { process_.stop(); }
  Standin(const Standin&) = delete;
  Standin& operator=(const Standin&) = delete;

  [[nodiscard]] int port() const { return process_.port(); }

 private:
  idq::kit::TemporaryFolder folder_;
  StandinProcess process_;
};

Standin& roomyStandin() {
  static Standin standin({});
  return standin;
}

// Twenty slots for forty silent clients, and no idle drop while the run lasts.
Standin& crowdedStandin() {
  static Standin standin({"--most-connections", "20", "--idle-seconds", "600"});
  return standin;
}

// Times each exchange by hand; an exchange that fails ends the benchmark with an error.
void timeExchanges(benchmark::State& state, int port) {
  double worst = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const std::string answer = idq::kit::exchange(port, lookupRequest(), kDeadline);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (answer.rfind("HTTP/1.1 200", 0) != 0) {
      state.SkipWithError("no answer");
      break;
    }
    state.SetIterationTime(seconds);
    worst = std::max(worst, seconds);
  }
  state.counters["max_ms"] = worst * 1000;
}

void BM_RawExchangeFloor(benchmark::State& state) {
  static const std::string reply = [] {
    const std::string body = idq::StandinService::answerJson(kNumber);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }();
  static LoopbackServer server([](const std::string&) { return Reply{reply}; });
  timeExchanges(state, server.port());
}

void BM_LookupIdle(benchmark::State& state) { timeExchanges(state, roomyStandin().port()); }

void BM_LookupAmongSilentClients(benchmark::State& state) {
  const SilentClients silent(roomyStandin().port(), kSilent, kDeadline);
  timeExchanges(state, roomyStandin().port());
}

void BM_LookupAmongMoreSilentClientsThanSlots(benchmark::State& state) {
  const SilentClients silent(crowdedStandin().port(), kSilent, kDeadline);
  timeExchanges(state, crowdedStandin().port());
  state.counters["reconnects"] = silent.reconnects();
}

BENCHMARK(BM_RawExchangeFloor)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupIdle)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupAmongSilentClients)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupAmongMoreSilentClientsThanSlots)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
