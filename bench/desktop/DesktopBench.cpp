// The desktop program on a real X server (Xvfb with openbox) beside a minimal Qt Widgets
// program, launched in turn: process start to the window mapped and to its first pixels, idle
// resident memory and resident memory after the first query; and click to label pixels against
// the stand-in on loopback, first click and later clicks, beside the floor of the same run: a
// raw socket exchange with the stand-in plus the minimal program's click to repaint. The clicks
// again over HTTPS, against a loopback TLS service that keeps connections open and gives the
// stand-in's answers, with the test CA appended to a copy of the system bundle in
// CURL_CA_BUNDLE; their floor is the same exchange by OpenSSL with its store loaded once, on a
// kept connection. And the clicks as a user far from the service sees them: against the
// stand-in over HTTPS behind a link with 25 ms each way, in round trips (RTTs), beside the
// floor of 1 RTT for the request (the first click's connection and TLS handshake are made
// ahead, while the user types; a later click has the kept connection) and the minimal
// program's click to repaint. Windows and pixels are seen through X events (XDamage), input is
// given through XTest.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/link/LatencyLink.h"
#include "bench/tls/TlsBench.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/LoopbackClient.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/Median.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TestAuthority.h"
#include "tests/kit/XDesktop.h"
#include "tests/kit/XWatch.h"

namespace {

using namespace std::chrono_literals;
using idq::bench::BenchBundle;
using idq::bench::FloorClient;
using idq::kit::ChildProcess;
using idq::kit::Clock;
using idq::kit::LoopbackServer;
using idq::kit::ManagedWindow;
using idq::kit::StandinProcess;
using idq::kit::TestCertificate;
using idq::kit::XArea;
using idq::kit::XDesktop;
using idq::kit::XWatch;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
// Two numbers the stand-in answers, typed in turn so that each click changes the label.
const char* const kNumbers[] = {"110101199003071234", "440304198812120022"};
constexpr int kLaterClicks = 8;
const XArea kWholeWindow{0, 0, 4096, 4096};
const XArea kResultLabel{32, 104, 312, 104};
constexpr int kEditX = 188, kEditY = 68, kButtonX = 332, kButtonY = 67;
constexpr auto kOneWay = 25ms;
constexpr double kRttMs = 2 * std::chrono::duration<double, std::milli>(kOneWay).count();

double milliseconds(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

std::map<std::string, std::vector<double>>& samples() {
  static std::map<std::string, std::vector<double>> all;
  return all;
}

void record(const std::string& key, double value) { samples()[key].push_back(value); }

double median(const std::string& key) { return idq::kit::median(samples()[key]); }

// The X server, the window watch, the stand-in and the settings, once for the whole run.
struct Session {
  Session() {
    std::filesystem::create_directories(folder + "/runtime");
    std::filesystem::permissions(folder + "/runtime", std::filesystem::perms::owner_all);
    if (!desktop.start()) {
      problem = desktop.problem();
      return;
    }
    if (!watch.open()) {
      problem = "the X server lacks Damage or XTest";
      return;
    }
    if (!standin.start(IDQ_STANDIN_PATH, folder, kCode)) {
      problem = "the stand-in did not start";
      return;
    }
    if (idq::kit::writeSettingsFile(folder + "/config", kCode, standin.address()).empty()) {
      problem = "the settings file could not be written";
      return;
    }
    startSecure();
    startLinked();
  }

  // The stand-in over HTTPS with a certificate of the test authority, behind the link; the
  // authority is appended to a copy of the system bundle.
  void startLinked() {
    linkedBundle = authority.systemBundleWithAuthority();
    std::filesystem::create_directories(folder + "/linked-standin");
    if (linkedBundle.empty() ||
        !linkedStandin.start(
            IDQ_STANDIN_PATH, folder + "/linked-standin", kCode,
            {"--tls-cert", authority.certificatePath(), "--tls-key", authority.keyPath()})) {
      return;
    }
    link = std::make_unique<idq::bench::LatencyLink>(linkedStandin.port(), kOneWay);
    if (link->port() < 0) return;
    std::filesystem::create_directories(folder + "/linked/idcard-query");
    std::ofstream(folder + "/linked/idcard-query/settings.ini")
        << "[service]\nappCode = " << kCode << "\nbaseAddress = https://127.0.0.1:" << link->port()
        << "\n";
  }

  // The HTTPS service with the stand-in's answers, and a twin of it for the floor's kept
  // connection (each serves one connection at a time, and the program keeps its own).
  void startSecure() {
    std::map<std::string, std::string> answers;
    for (const char* number : kNumbers) {
      answers[number] = standinBody(number);
      if (answers[number].empty()) {
        problem = "the stand-in gave no answer to copy";
        return;
      }
    }
    const auto handler = [answers](const std::string& request) {
      for (const auto& [number, body] : answers) {
        if (request.find(number) != std::string::npos) return idq::bench::keptReply(body);
      }
      return idq::bench::keptReply("{}");
    };
    bundle = std::make_unique<BenchBundle>(certificate);
    if (!bundle->made()) {
      problem = "the test CA or the bundle could not be made";
      return;
    }
    secure = std::make_unique<LoopbackServer>(handler, &certificate);
    secureFloor = std::make_unique<LoopbackServer>(handler, &certificate);
    const std::string address = "https://127.0.0.1:" + std::to_string(secure->port());
    if (idq::kit::writeSettingsFile(folder + "/secure", kCode, address).empty()) {
      problem = "the settings file could not be written";
      return;
    }
    floorClient = std::make_unique<FloorClient>(bundle->path());
  }

  // The body of the stand-in's answer for the number.
  std::string standinBody(const char* number);
  ~Session() {
    linkedStandin.stop();
    standin.stop();
    desktop.stop();
  }

  idq::kit::TemporaryFolder temporary;
  const std::string folder = temporary.path();
  std::string problem;
  XDesktop desktop;
  XWatch watch;
  StandinProcess standin;
  TestCertificate certificate;
  std::unique_ptr<BenchBundle> bundle;
  std::unique_ptr<LoopbackServer> secure;
  std::unique_ptr<LoopbackServer> secureFloor;
  std::unique_ptr<FloorClient> floorClient;
  idq::kit::TestAuthority authority;
  std::string linkedBundle;
  StandinProcess linkedStandin;
  std::unique_ptr<idq::bench::LatencyLink> link;
};

Session& session() {
  static Session instance;
  return instance;
}

long residentKib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

bool mapsFile(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.find(name) != std::string::npos) return true;
  }
  return false;
}

// One connection to the stand-in with the request the program sends, read to the end of the
// answer's declared length; the whole answer, empty when it fails.
std::string rawExchange(int port, const char* number) {
  const std::string request = idq::bench::lookupRequest(port, number, kCode, false);
  const int socket = idq::kit::connectLoopback(port);
  if (socket < 0) return {};
  if (send(socket, request.data(), request.size(), MSG_NOSIGNAL) !=
      static_cast<ssize_t>(request.size())) {
    close(socket);
    return {};
  }
  std::string answer;
  char buffer[4096];
  std::size_t wanted = std::string::npos;
  while (answer.size() < wanted) {
    const ssize_t count = recv(socket, buffer, sizeof buffer, 0);
    if (count <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(count));
    const std::size_t headEnd = answer.find("\r\n\r\n");
    const std::size_t length = answer.find("Content-Length: ");
    if (wanted == std::string::npos && headEnd != std::string::npos && length < headEnd) {
      wanted = headEnd + 4 + std::strtoul(answer.c_str() + length + 16, nullptr, 10);
    }
  }
  close(socket);
  return answer.size() >= wanted && wanted != std::string::npos ? answer : std::string();
}

std::string Session::standinBody(const char* number) {
  const std::string answer = rawExchange(standin.port(), number);
  const std::size_t headEnd = answer.find("\r\n\r\n");
  return headEnd == std::string::npos ? std::string() : answer.substr(headEnd + 4);
}

// The floor of a lookup: the raw exchange with the stand-in, timed.
double rawExchangeMs(const char* number) {
  const Clock::time_point start = Clock::now();
  const bool done = !rawExchange(session().standin.port(), number).empty();
  return done ? milliseconds(Clock::now() - start) : 0;
}

// The floor of a lookup over HTTPS: the same exchange by OpenSSL on its kept connection.
double tlsExchangeMs(const char* number) {
  Session& s = session();
  const int port = s.secureFloor->port();
  const std::string request = idq::bench::lookupRequest(port, number, kCode, true);
  const Clock::time_point start = Clock::now();
  const bool done = s.floorClient->exchange(port, request);
  return done ? milliseconds(Clock::now() - start) : 0;
}

// The same on a new connection, its store loaded beforehand: connection, handshake, exchange.
double tlsFirstExchangeMs(const char* number) {
  Session& s = session();
  const int port = s.secureFloor->port();
  const std::string request = idq::bench::lookupRequest(port, number, kCode, true);
  s.floorClient->disconnect();
  const Clock::time_point start = Clock::now();
  const bool done = s.floorClient->exchange(port, request);
  return done ? milliseconds(Clock::now() - start) : 0;
}

// One launched program with its window up.
struct Launched {
  ChildProcess process;
  ManagedWindow window;
  double mappedMs = 0;
  double pixelsMs = 0;
};

// Which service the program's settings name: the stand-in on loopback, the HTTPS service on
// loopback, or the HTTPS stand-in behind the link.
enum class Service { Plain, Secure, Linked };

bool launch(const std::vector<std::string>& argv, Launched& launched,
            Service service = Service::Plain) {
  Session& s = session();
  s.watch.settle(20ms, Clock::now() + 1s);
  const Clock::time_point start = Clock::now();
  const std::string config = service == Service::Secure   ? "/secure"
                             : service == Service::Linked ? "/linked"
                                                          : "/config";
  const std::string bundle = service == Service::Linked ? s.linkedBundle
                             : s.bundle                 ? s.bundle->path()
                                                        : std::string();
  if (!launched.process.start(argv,
                              {{"XDG_CONFIG_HOME", s.folder + config},
                               {"XDG_RUNTIME_DIR", s.folder + "/runtime"},
                               {"CURL_CA_BUNDLE", bundle}},
                              "", "")) {
    return false;
  }
  const Clock::time_point deadline = start + 20s;
  std::optional<ManagedWindow> window;
  do {
    window = s.watch.nextWindow(deadline);
  } while (window && window->mapped < start);
  if (!window) return false;
  const auto pixels = s.watch.drawnAt(window->id, kWholeWindow, start, deadline);
  if (!pixels) return false;
  launched.window = *window;
  launched.mappedMs = milliseconds(window->mapped - start);
  launched.pixelsMs = milliseconds(*pixels - start);
  return true;
}

void end(Launched& launched) {
  session().watch.requestClose(launched.window.id);
  int status = 0;
  if (!launched.process.waitExit(5s, status)) launched.process.stop();
}

// Lets the idle work after the start or after a query run to its end.
void idle(std::chrono::milliseconds time) { session().watch.settle(time, Clock::now() + time); }

// Click to the first pixels drawn into the result label; 0 when none come within 10 s.
double clickToLabelMs(const ManagedWindow& window) {
  XWatch& watch = session().watch;
  watch.settle(50ms, Clock::now() + 1s);
  const Clock::time_point clicked = watch.click(window.id, kButtonX, kButtonY);
  const auto drawn = watch.drawnAt(window.id, kResultLabel, clicked, clicked + 10s);
  return drawn ? milliseconds(*drawn - clicked) : 0;
}

void typeNumber(const ManagedWindow& window, const char* number) {
  XWatch& watch = session().watch;
  static_cast<void>(watch.click(window.id, kEditX, kEditY));
  watch.selectAll();
  watch.type(number);
}

void startUp(benchmark::State& state) {
  if (!session().problem.empty()) return state.SkipWithError(session().problem.c_str());
  for (auto _ : state) {
    for (const bool program : {true, false}) {
      Launched launched;
      const std::vector<std::string> argv = {program ? IDQ_PROGRAM_PATH : IDQ_MINIMAL_PATH};
      if (!launch(argv, launched)) return state.SkipWithError("no window came up");
      const std::string who = program ? "program" : "minimal";
      if (program) state.SetIterationTime(launched.pixelsMs / 1000);
      record(who + " mapped", launched.mappedMs);
      record(who + " pixels", launched.pixelsMs);
      end(launched);
    }
  }
}

void idleMemory(benchmark::State& state) {
  if (!session().problem.empty()) return state.SkipWithError(session().problem.c_str());
  for (auto _ : state) {
    for (const bool program : {true, false}) {
      Launched launched;
      if (!launch({program ? IDQ_PROGRAM_PATH : IDQ_MINIMAL_PATH}, launched)) {
        return state.SkipWithError("no window came up");
      }
      idle(1500ms);
      if (program && !mapsFile(launched.process.pid(), "idq-fetch.so")) {
        return state.SkipWithError("the lookup module was not loaded in idle time");
      }
      const long kib = residentKib(launched.process.pid());
      if (program) {
        state.SetIterationTime(launched.pixelsMs / 1000);
        state.counters["rss_KiB"] = static_cast<double>(kib);
      }
      record(std::string(program ? "program" : "minimal") + " idle KiB", static_cast<double>(kib));
      end(launched);
    }
  }
}

// A session of the program: the first click once the start's idle work is done, then later
// clicks, each after a new number has been typed; each click beside a raw exchange (over
// HTTPS, beside OpenSSL's exchange on its kept connection).
bool programClicks(benchmark::State& state, bool secure) {
  const std::string over = secure ? "https " : "";
  const auto exchangeMs = secure ? &tlsExchangeMs : &rawExchangeMs;
  Launched launched;
  if (!launch({IDQ_PROGRAM_PATH}, launched, secure ? Service::Secure : Service::Plain)) {
    return false;
  }
  idle(1000ms);
  typeNumber(launched.window, kNumbers[0]);
  idle(300ms);
  const double first = clickToLabelMs(launched.window);
  record(over + "exchange", exchangeMs(kNumbers[0]));
  if (secure) record("https first exchange", tlsFirstExchangeMs(kNumbers[0]));
  if (first == 0) return false;
  record(over + "program first click", first);
  idle(500ms);
  if (!secure) {
    record("program after query KiB", static_cast<double>(residentKib(launched.process.pid())));
  }
  double laterTotal = 0;
  for (int i = 1; i <= kLaterClicks; ++i) {
    typeNumber(launched.window, kNumbers[i % 2]);
    idle(300ms);
    const double later = clickToLabelMs(launched.window);
    record(over + "exchange", exchangeMs(kNumbers[i % 2]));
    if (later == 0) return false;
    record(over + "program later click", later);
    laterTotal += later;
  }
  if (!secure) state.SetIterationTime(laterTotal / kLaterClicks / 1000);
  end(launched);
  return true;
}

// A session of the program against the stand-in behind the link: the first click, whose
// lookup was made ahead at the number's last keystroke (TLS handshake on the connection the
// window opened ahead, the request held until the click), then later clicks on the kept
// connection (the stand-in keeps it 3 s, and a new number is typed 300 ms before each click).
// The connections the session opened through the link are counted.
bool linkedProgramClicks(benchmark::State& state) {
  Launched launched;
  const int connectionsBefore = session().link->connectionCount();
  if (!launch({IDQ_PROGRAM_PATH}, launched, Service::Linked)) return false;
  idle(1000ms);
  typeNumber(launched.window, kNumbers[0]);
  idle(300ms);
  const double first = clickToLabelMs(launched.window);
  if (first == 0) return false;
  record("linked first click", first);
  double laterTotal = 0;
  for (int i = 1; i <= kLaterClicks; ++i) {
    typeNumber(launched.window, kNumbers[i % 2]);
    idle(300ms);
    const double later = clickToLabelMs(launched.window);
    if (later == 0) return false;
    record("linked later click", later);
    laterTotal += later;
  }
  state.SetIterationTime(laterTotal / kLaterClicks / 1000);
  state.counters["first_RTTs"] = first / kRttMs;
  state.counters["later_RTTs"] = laterTotal / kLaterClicks / kRttMs;
  record("linked connections", session().link->connectionCount() - connectionsBefore);
  end(launched);
  return true;
}

bool minimalClicks() {
  Launched launched;
  if (!launch({IDQ_MINIMAL_PATH, "--click"}, launched)) return false;
  idle(1000ms);
  const double first = clickToLabelMs(launched.window);
  if (first == 0) return false;
  record("minimal first click", first);
  idle(500ms);
  record("minimal after click KiB", static_cast<double>(residentKib(launched.process.pid())));
  for (int i = 1; i <= kLaterClicks; ++i) {
    idle(300ms);
    const double later = clickToLabelMs(launched.window);
    if (later == 0) return false;
    record("minimal later click", later);
  }
  end(launched);
  return true;
}

void clicks(benchmark::State& state) {
  if (!session().problem.empty()) return state.SkipWithError(session().problem.c_str());
  for (auto _ : state) {
    if (!programClicks(state, false)) {
      return state.SkipWithError("the program's label was not drawn");
    }
    if (!session().secure) return state.SkipWithError(session().problem.c_str());
    if (!programClicks(state, true)) {
      return state.SkipWithError("the program's label was not drawn over HTTPS");
    }
    if (!minimalClicks()) return state.SkipWithError("the minimal program's label was not drawn");
  }
}

void linkedClicks(benchmark::State& state) {
  if (!session().problem.empty()) return state.SkipWithError(session().problem.c_str());
  if (!session().link || session().link->port() < 0) {
    return state.SkipWithError("the stand-in over HTTPS or the link did not start");
  }
  for (auto _ : state) {
    if (!linkedProgramClicks(state)) {
      return state.SkipWithError("the program's label was not drawn over the link");
    }
    if (!minimalClicks()) return state.SkipWithError("the minimal program's label was not drawn");
  }
}

void printRatio(const char* what, double subject, double base, const char* unit,
                const char* baseName, const char* goal) {
  std::printf("%-40s %9.2f %s  %s %9.2f %s  ratio %5.2f  goal %s\n", what, subject, unit, baseName,
              base, unit, base > 0 ? subject / base : 0.0, goal);
}

// The clicks over the link in RTTs, beside 1 RTT (the request; the first click's connection and
// TLS handshake were made ahead, a later one's kept) plus the minimal program's click to
// repaint; and the first beside 2 RTT, what it paid with only the TCP connection made ahead.
void printLinked() {
  if (samples()["linked first click"].empty()) return;
  std::printf("over the link (RTT %.0f ms, HTTPS), in RTTs:\n", kRttMs);
  const struct {
    const char* what;
    const char* key;
    double rtts;
    const char* minimal;
  } rows[] = {
      {"first click, made ahead", "linked first click", 1, "minimal first click"},
      {"first click beside TCP ahead alone", "linked first click", 2, "minimal first click"},
      {"later click, on the kept connection", "linked later click", 1, "minimal later click"},
  };
  for (const auto& row : rows) {
    const double floor = row.rtts * kRttMs + median(row.minimal);
    std::printf(
        "%-40s %6.2f RTT (%.1f ms)  floor %.2f RTT (%.0f RTT + minimal %.2f ms)  ratio %.2f\n",
        row.what, median(row.key) / kRttMs, median(row.key), floor / kRttMs, row.rtts,
        median(row.minimal), median(row.key) / floor);
  }
  std::printf("connections through the link per session: %.0f\n", median("linked connections"));
}

void printTable() {
  if (samples().empty()) return;
  std::printf("\nmedians; the two programs launched in turn on the same X server\n");
  printRatio("start to window mapped", median("program mapped"), median("minimal mapped"), "ms",
             "minimal", "within 1.15");
  printRatio("start to first pixels", median("program pixels"), median("minimal pixels"), "ms",
             "minimal", "within 1.10");
  printRatio("idle resident memory", median("program idle KiB") / 1024,
             median("minimal idle KiB") / 1024, "MiB", "minimal", "within 1.30");
  printRatio("resident memory after the first query", median("program after query KiB") / 1024,
             median("minimal after click KiB") / 1024, "MiB", "minimal after a click", "none");
  const double exchange = median("exchange");
  const double floor = exchange + median("minimal later click");
  std::printf("floor: raw exchange %.2f ms + minimal program's click to repaint %.2f ms\n",
              exchange, median("minimal later click"));
  printRatio("later click to label pixels", median("program later click"), floor, "ms", "floor",
             "within 1.5");
  printRatio("first click to label pixels", median("program first click"),
             median("program later click"), "ms", "later click", "within 1.5");
  printRatio("first click beside the minimal's first", median("program first click"),
             exchange + median("minimal first click"), "ms", "floor", "none");
  printLinked();
  const double tlsExchange = median("https exchange");
  if (tlsExchange <= 0) return;
  std::printf(
      "over HTTPS, floor: OpenSSL's exchange on a kept connection %.2f ms + minimal "
      "program's click to repaint %.2f ms\n",
      tlsExchange, median("minimal later click"));
  printRatio("later click over HTTPS", median("https program later click"),
             tlsExchange + median("minimal later click"), "ms", "floor", "none");
  printRatio("later click, HTTPS beside HTTP", median("https program later click"),
             median("program later click"), "ms", "over HTTP", "within 1.3");
  printRatio("first click over HTTPS", median("https program first click"),
             median("https program later click"), "ms", "later click", "within 1.5");
  printRatio("first click over HTTPS beside its floor", median("https program first click"),
             median("https first exchange") + median("minimal first click"), "ms", "new connection",
             "none");
  std::printf(
      "  (floor: OpenSSL's exchange on a new connection, handshake included, %.2f ms + "
      "the minimal program's first click %.2f ms)\n",
      median("https first exchange"), median("minimal first click"));
}

BENCHMARK(startUp)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(idleMemory)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(clicks)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(linkedClicks)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  printTable();
  return 0;
}
