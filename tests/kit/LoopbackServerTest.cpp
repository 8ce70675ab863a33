#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/kit/Gate.h"
#include "tests/kit/LoopbackClient.h"
#include "tests/kit/LoopbackServer.h"
#include "tests/kit/WaitOrFail.h"

namespace idq::kit {
namespace {

using namespace std::chrono_literals;

std::string request(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

std::string bodyOf(const std::string& answer) {
  const auto at = answer.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// Served concurrently, a connection is answered while the handler holds another's answer
// back; one at a time, the second would wait for the gate.
TEST(LoopbackServerTest, ServedConcurrentlyAnotherIsAnsweredWhileOneIsHeld) {
  Gate gate;
  LoopbackServer server(
      [&](const std::string& bytes) {
        const bool held = bytes.rfind("GET /held ", 0) == 0;
        if (held) gate.pass();
        return okReply(held ? "held" : "free");
      },
      LoopbackServer::Serving::Concurrently);
  ASSERT_GT(server.port(), 0);
  std::string heldAnswer;
  std::thread held([&] { heldAnswer = exchange(server.port(), request("/held"), 30s); });
  const bool heldArrived =
      waitFor([&] { return server.requests().size() == 1; }, 10s, "the held request");
  const std::string freeAnswer = heldArrived ? exchange(server.port(), request("/free"), 10s) : "";
  gate.open();
  held.join();
  EXPECT_EQ(bodyOf(freeAnswer), "free") << freeAnswer;
  EXPECT_EQ(bodyOf(heldAnswer), "held") << heldAnswer;
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0], request("/held"));
  EXPECT_EQ(server.requests()[1], request("/free"));
  EXPECT_EQ(server.connectionCount(), 2);
}

}  // namespace
}  // namespace idq::kit
