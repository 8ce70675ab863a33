#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "app/fetch/LazyLookupFetch.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/WaitOrFail.h"
#include "text/TextOps.h"

namespace idq {
namespace {

std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  const std::string executable(path, length > 0 ? static_cast<std::size_t>(length) : 0);
  return executable.substr(0, executable.rfind('/') + 1);
}

// Without its module the fetch gives the empty answer, as a failed exchange does, and says why.
TEST(LazyLookupFetchTest, MissingModuleGivesAnEmptyAnswerAndSaysWhy) {
  LazyLookupFetch fetch({"no-such-module.so", "../no/such/module.so"});
  EXPECT_EQ(fetch.locate(), "");
  for (int i = 0; i < 2; ++i) {
    const FetchResult result = fetch.fetch(Text("http://127.0.0.1:9/IDcard?cardno=1"), Text("x"));
    EXPECT_TRUE(result.body.isEmpty());
    EXPECT_NE(find(result.failure, "lookup module", CaseMode::Exact), -1);
  }
}

// A file that is not the module is found at start, and the load after start reports it.
TEST(LazyLookupFetchTest, ABrokenModuleIsFoundAndItsLoadFails) {
  const std::string name = "idq-broken-module-test.so";
  const std::string path = executableFolder() + name;
  std::ofstream(path) << "not a shared object";
  LazyLookupFetch fetch({"no-such-module.so", name});
  EXPECT_EQ(fetch.locate(), path);

  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  std::string fault;
  fetch.loadInBackground([&](const std::string& why) {
    const std::lock_guard<std::mutex> lock(mutex);
    fault = why;
    done = true;
    changed.notify_all();
  });
  {
    std::unique_lock<std::mutex> lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return done; }));
  }
  EXPECT_FALSE(fault.empty());
  // The click after a failed load gives the empty answer.
  const FetchResult result = fetch.fetch(Text("http://127.0.0.1:9/IDcard?cardno=1"), Text("x"));
  EXPECT_TRUE(result.body.isEmpty());
  EXPECT_NE(find(result.failure, "lookup module", CaseMode::Exact), -1);
  unlink(path.c_str());
}

// A cancel that comes before the module has loaded reaches the module's fetch once it has.
TEST(LazyLookupFetchTest, ACancelBeforeTheLoadHoldsForTheModulesFetch) {
  kit::LoopbackServer server([](const std::string&) { return kit::okReply("{}"); });
  LazyLookupFetch fetch({"../../app/idq-fetch.so"});
  ASSERT_FALSE(fetch.locate().empty()) << "the module is not built";
  fetch.cancel();
  const FetchResult result =
      fetch.fetch(Text(server.url("/IDcard?cardno=1")),
                  Text("Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e"));
  EXPECT_EQ(result.failure.bytes(), "the exchange was cancelled");
  EXPECT_EQ(server.connectionCount(), 0);
}

// The module's fetch opens ahead the connection its lookup then takes, and sends nothing on it
// before the lookup.
TEST(LazyLookupFetchTest, TheModulesFetchConnectsAheadOfItsLookup) {
  kit::LoopbackServer server([](const std::string&) { return kit::okReply("{}"); });
  LazyLookupFetch fetch({"../../app/idq-fetch.so"});
  ASSERT_FALSE(fetch.locate().empty()) << "the module is not built";
  fetch.connectAhead(Text(server.url("/IDcard?cardno=")));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (server.connectionCount() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(server.connectionCount(), 1);
  EXPECT_TRUE(server.requests().empty());
  const FetchResult result =
      fetch.fetch(Text(server.url("/IDcard?cardno=1")),
                  Text("Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e"));
  EXPECT_EQ(result.body, Bytes(std::string_view("{}")));
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.connectionCount(), 1);
}

// A gate that gives the same verdict at once.
class FixedGate final : public WebSendGate {
 public:
  explicit FixedGate(Verdict verdict) : verdict_(verdict) {}
  Verdict awaitSend(std::chrono::steady_clock::time_point /*deadline*/) override {
    return verdict_;
  }

 private:
  Verdict verdict_;
};

// The module's fetch holds its request at the program's gate, and works the program's steps
// while the answer is on its way.
TEST(LazyLookupFetchTest, TheModulesFetchWaitsAtTheGateItIsGiven) {
  const struct {
    const char* name;
    WebSendGate::Verdict verdict;
    bool heldBack;
    std::size_t requests;
  } rows[] = {
      {"let go", WebSendGate::Verdict::Send, false, 1},
      {"dropped", WebSendGate::Verdict::Drop, true, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    kit::LoopbackServer server([](const std::string&) {
      // The answer takes a while, as a distant one does.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return kit::okReply("{}");
    });
    LazyLookupFetch fetch({"../../app/idq-fetch.so"});
    ASSERT_FALSE(fetch.locate().empty()) << "the module is not built";
    FixedGate gate(row.verdict);
    int steps = 0;
    fetch.holdSendsAt(&gate);
    fetch.workWhileWaiting([&steps] { return ++steps < 3; });
    const FetchResult result =
        fetch.fetch(Text(server.url("/IDcard?cardno=1")),
                    Text("Authorization:APPCODE 7c3a9e2f51b84d06a8e5f13c92b07d4e"));
    EXPECT_EQ(result.heldBack, row.heldBack);
    EXPECT_EQ(server.requests().size(), row.requests);
    // Dropped at once, the request ends while it connects, or before the server has counted
    // the connection.
    if (row.requests > 0) {
      kit::waitFor([&] { return server.connectionCount() == 1; }, std::chrono::seconds(5),
                   "the connection");
    }
    EXPECT_LE(server.connectionCount(), 1);
    EXPECT_EQ(steps, row.requests > 0 ? 3 : 0) << "steps only while an answer is awaited";
  }
}

}  // namespace
}  // namespace idq
