#include <gtest/gtest.h>

#include "app/LazyLookupFetch.h"

namespace idq {
namespace {

// Without its module the fetch gives the empty answer, as a failed exchange does, and the
// query goes on to the notice.
TEST(LazyLookupFetchTest, MissingModuleGivesAnEmptyAnswer) {
  LazyLookupFetch fetch({"no-such-module.so", "../no/such/module.so", "/etc/passwd"});
  EXPECT_TRUE(fetch.fetch(Text("http://127.0.0.1:9/IDcard?cardno=1"), Text("x")).isEmpty());
  EXPECT_TRUE(fetch.fetch(Text("http://127.0.0.1:9/IDcard?cardno=1"), Text("x")).isEmpty());
}

}  // namespace
}  // namespace idq
