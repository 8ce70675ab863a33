#include <gtest/gtest.h>

#include <string>

#include "tests/support/LoopbackServer.h"
#include "web/detail/CurlTransfer.h"

namespace idq::detail {
namespace {

using support::LoopbackServer;
using support::okReply;

TransferTarget targetOf(const LoopbackServer& server) {
  TransferTarget target;
  target.host = "127.0.0.1";
  target.port = server.port();
  target.objectName = "/m";
  return target;
}

TEST(CurlTransferTest, TheHandleMovesWithItsOwner) {
  LoopbackServer server([](const std::string&) { return okReply("moved"); });
  CurlTransfer first;
  ASSERT_TRUE(first.open(targetOf(server)));
  CurlTransfer second(std::move(first));
  // NOLINTNEXTLINE(bugprone-use-after-move): a moved-from owner is empty, not broken.
  EXPECT_FALSE(first.send("X: 1", nullptr).answered);
  const TransferAnswer answer = second.send("X: 1", nullptr);
  EXPECT_TRUE(answer.answered);
  EXPECT_EQ(answer.body, Bytes(std::string_view("moved")));
  // One exchange per owner: after it the handle is gone.
  EXPECT_FALSE(second.send("X: 1", nullptr).answered);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(CurlTransferTest, RefusesTargetsItCannotReachAsNamed) {
  const struct {
    const char* name;
    Text host;
    int port;
  } rows[] = {
      {"empty host", "", 80},
      {"user info", "user@host", 80},
      {"space", "a b", 80},
      {"open bracket", "[::1", 80},
      {"port too large", "host", 65536},
      {"negative port", "host", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    TransferTarget target;
    target.host = row.host;
    target.port = row.port;
    CurlTransfer transfer;
    EXPECT_FALSE(transfer.open(target));
  }
}

}  // namespace
}  // namespace idq::detail
