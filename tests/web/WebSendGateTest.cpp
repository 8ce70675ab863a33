// A request held at its send gate: nothing of it goes out until the gate lets it, and one that
// is dropped, cancelled or left waiting too long is never sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/LoopbackClient.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/WaitOrFail.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;

// A gate the test settles from its own thread; a lone request's gate when given its hold.
class TestGate final : public WebSendGate {
 public:
  explicit TestGate(std::chrono::milliseconds loneHold = {}) : loneHold_(loneHold) {}
  void settle(Verdict verdict) {
    {
      const std::lock_guard lock(mutex_);
      verdict_ = verdict;
    }
    settled_.notify_all();
  }
  Verdict awaitSend(std::chrono::steady_clock::time_point deadline) override {
    std::unique_lock lock(mutex_);
    settled_.wait_until(lock, deadline, [this] { return verdict_ != Verdict::StillClosed; });
    return verdict_;
  }
  [[nodiscard]] std::chrono::milliseconds loneHold() const override { return loneHold_; }

 private:
  const std::chrono::milliseconds loneHold_;
  std::mutex mutex_;
  std::condition_variable settled_;
  Verdict verdict_ = Verdict::StillClosed;
};

TEST(WebSendGateTest, SendsOnlyWhatTheGateLetsGo) {
  enum class Then { Open, Shut, Cancel, Nothing };
  const struct {
    const char* name;
    Then then;
    // How long the test waits, once connected, before it settles the gate.
    std::chrono::milliseconds after;
    WebTimeouts timeouts;
    WebFailure failure;
    int status;
    std::size_t requests;
  } rows[] = {
      {"opened", Then::Open, 0ms, {}, WebFailure::None, 200, 1},
      // The wait is no part of the exchange's time: once sent, the request gets all of it.
      {"held longer than the exchange may take",
       Then::Open,
       600ms,
       {.connect = 5000ms, .stall = 5000ms, .total = 300ms, .hold = 5000ms},
       WebFailure::None,
       200,
       1},
      {"shut", Then::Shut, 0ms, {}, WebFailure::HeldBack, 0, 0},
      {"cancelled", Then::Cancel, 0ms, {}, WebFailure::HeldBack, 0, 0},
      {"left closed past its hold",
       Then::Nothing,
       0ms,
       {.connect = 5000ms, .stall = 5000ms, .total = 5000ms, .hold = 200ms},
       WebFailure::HeldBack,
       0,
       0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    kit::LoopbackServer server([](const std::string&) { return kit::okReply("answer"); });
    TestGate gate;
    WebCancel cancel;
    int status = -1;
    WebFailure failure = WebFailure::Other;
    WebRequestParameters parameters;
    parameters.status = &status;
    parameters.failureKind = &failure;
    parameters.timeouts = row.timeouts;
    parameters.cancel = &cancel;
    parameters.sendGate = &gate;
    Bytes body;
    std::thread request([&] { body = WebRequest(Text(server.url("/held")), parameters); });
    kit::waitFor([&] { return server.connectionCount() == 1; }, 10s, "the connection");
    std::this_thread::sleep_for(row.after);
    EXPECT_TRUE(server.requests().empty()) << "sent before the gate was settled";
    switch (row.then) {
      case Then::Open:
        gate.settle(WebSendGate::Verdict::Send);
        break;
      case Then::Shut:
        gate.settle(WebSendGate::Verdict::Drop);
        break;
      case Then::Cancel:
        cancel.cancel();
        break;
      case Then::Nothing:
        break;
    }
    request.join();
    EXPECT_EQ(failure, row.failure);
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(server.requests().size(), row.requests);
    EXPECT_EQ(body.view(), row.requests > 0 ? "answer" : "");
    EXPECT_EQ(server.connectionCount(), 1);
  }
}

// A listening socket on loopback that accepts nothing, its queue filled: a connect to it waits
// as one to a distant, silent host does.
class StalledListener {
 public:
  StalledListener() {
    listener_ = kit::listenLoopback(0, port_);
    if (listener_ < 0) return;
    for (int filler = 0; filler < 2; ++filler) fillers_.push_back(kit::startConnectLoopback(port_));
  }
  ~StalledListener() {
    for (const int filler : fillers_) {
      if (filler >= 0) close(filler);
    }
    if (listener_ >= 0) close(listener_);
  }
  StalledListener(const StalledListener&) = delete;
  StalledListener& operator=(const StalledListener&) = delete;

  [[nodiscard]] int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = -1;
  std::vector<int> fillers_;
};

// A request dropped while it is still connecting ends then, held back, rather than once the
// connect gives up: with the connection it opens itself, and with one opened ahead (a lone
// request's gate takes it).
TEST(WebSendGateTest, ADropEndsARequestStillConnecting) {
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "connection opened ahead" : "connection of its own");
    const StalledListener silent;
    ASSERT_GT(silent.port(), 0);
    const std::string address = "http://127.0.0.1:" + std::to_string(silent.port()) + "/held";
    if (ahead) {
      ASSERT_TRUE(ConnectWebAhead(Text(address)));
    }
    TestGate gate(ahead ? 60000ms : 0ms);
    WebFailure failure = WebFailure::Other;
    WebRequestParameters parameters;
    parameters.failureKind = &failure;
    parameters.timeouts = {.connect = 8000ms, .stall = 8000ms, .total = 8000ms, .hold = 8000ms};
    parameters.sendGate = &gate;
    std::thread request([&] { static_cast<void>(WebRequest(Text(address), parameters)); });
    std::this_thread::sleep_for(300ms);
    gate.settle(WebSendGate::Verdict::Drop);
    request.join();
    EXPECT_EQ(failure, WebFailure::HeldBack);
  }
}

}  // namespace
}  // namespace idq
