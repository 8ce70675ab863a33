#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/query/WebLookupFetch.h"
#include "tests/support/LoopbackServer.h"

namespace idq {
namespace {

using support::LoopbackServer;
using support::okReply;
using support::TestCertificate;

// The preparation ahead of the first lookup reads the CA store: once it has run, the bundle is
// no longer needed. The store is read once per process, so this runs in a fresh one.
int prepareReadsTheStore() {
  TestCertificate certificate;
  if (!certificate.made()) return 2;
  const std::string copy = certificate.certificatePath() + ".copy";
  std::filesystem::copy_file(certificate.certificatePath(), copy);
  if (setenv("CURL_CA_BUNDLE", copy.c_str(), 1) != 0) return 3;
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
