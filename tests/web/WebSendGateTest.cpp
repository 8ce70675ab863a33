// A request held at its send gate: nothing of it goes out until the gate lets it, and one that
// is dropped, cancelled or left waiting too long is never sent.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/kit/LoopbackServer.h"
#include "tests/kit/WaitOrFail.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

using namespace std::chrono_literals;

// A gate the test settles from its own thread.
class TestGate final : public WebSendGate {
 public:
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

 private:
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

}  // namespace
}  // namespace idq
