#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/fetch/WebLookupFetch.h"
#include "tests/kit/LoopbackServer.h"

namespace idq {
namespace {

using kit::LoopbackServer;
using kit::okReply;
using kit::TestCertificate;

// The preparation ahead of the first lookup reads the CA store: once it has run, the bundle is
// no longer needed. The store is read once per process, so this runs in a fresh one.
int prepareReadsTheStore() {
  TestCertificate certificate;
  const std::string copy = kit::trustCopyOf(certificate);
  if (copy.empty()) return 2;
  WebLookupFetch fetch;
  fetch.prepareAhead();
  std::filesystem::remove(copy);
  LoopbackServer server([](const std::string&) { return okReply("{}"); }, &certificate);
  const FetchResult result = fetch.fetch(Text(server.url("/IDcard?cardno=1")), Text("X: 1"));
  return result.failure.isEmpty() && result.body == Bytes(std::string_view("{}")) ? 0 : 4;
}

TEST(WebLookupFetchTest, PreparingAheadReadsTheCaStore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(std::exit(prepareReadsTheStore()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace idq
