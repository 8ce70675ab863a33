#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/kit/LoopbackServer.h"
#include "web/detail/CurlTransfer.h"

namespace idq::detail {
namespace {

using kit::LoopbackServer;
using kit::okReply;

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

// The address space the process has mapped so far, in bytes; 0 when it cannot be read.
rlim_t mappedBytes() {
  std::FILE* status = std::fopen("/proc/self/statm", "r");
  if (status == nullptr) return 0;
  unsigned long pages = 0;
  const int read = std::fscanf(status, "%lu", &pages);
  std::fclose(status);
  return read == 1 ? static_cast<rlim_t>(pages) * 4096 : 0;
}

constexpr std::size_t kLimit = 256 * 1024;

// Reads a claim of 200 MiB under an address-space limit of 100 MiB more than is mapped; the
// exit status says how it went (0: the body was cut at the limit).
int readDeclaredClaimUnderLimit() {
  LoopbackServer server([](const std::string&) {
    return kit::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 209715200\r\n\r\n", kLimit + 4096,
                      kit::Reply::Then::Close};
  });
  const rlim_t mapped = mappedBytes();
  if (mapped == 0) return 2;
  const rlimit limit{mapped + 100 * 1024 * 1024, mapped + 100 * 1024 * 1024};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  TransferTarget target = targetOf(server);
  target.bodyLimit = kLimit;
  CurlTransfer transfer;
  if (!transfer.open(target)) return 4;
  const TransferAnswer answer = transfer.send("X: 1", nullptr);
  return answer.body.length() == static_cast<int>(kLimit) ? 0 : 5;
}

// A declared length is only a hint: a claim far past the body limit reserves no more than the
// limit, so the process lives under an address-space limit well below the claim.
TEST(CurlTransferTest, ADeclaredLengthReservesNoMoreThanTheBodyLimit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(readDeclaredClaimUnderLimit()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace idq::detail
