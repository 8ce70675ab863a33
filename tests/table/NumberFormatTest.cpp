/*
 * Checks that number formats built from the same code are equal and give that code back unchanged,
 * also when several threads build one at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "app/table/NumberFormat.h"

namespace idq {
namespace {

TEST(NumberFormat, KeepsEachCodeOnce) {
  struct Row {
    const char* name;
    std::string code;
  };
  // The last code needs its length of 4, or the string would end before the NUL.
  const Row rows[] = {
      {"general", ""},
      {"date", "yyyy-mm-dd"},
      {"two places", "0.00"},
      {"quoted text and a NUL", std::string("0\"\x00\"", 4)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const NumberFormat format(row.code);
    EXPECT_EQ(format.code(), row.code);
    EXPECT_EQ(format.empty(), row.code.empty());
    EXPECT_EQ(NumberFormat(row.code), format);
  }
  EXPECT_EQ(NumberFormat(), NumberFormat(""));
  EXPECT_FALSE(NumberFormat("0.00") == NumberFormat("0.000"));
}

TEST(NumberFormat, ThreadsAgreeOnACode) {
  // Sized up front, so each thread writes its own element and no reference moves.
  std::vector<NumberFormat> seen(8);
  std::vector<std::thread> threads;
  for (NumberFormat& format : seen)
    threads.emplace_back([&format] { format = NumberFormat("hh:mm:ss from threads"); });
  // All writes must be finished before the formats are compared.
  for (std::thread& thread : threads) thread.join();
  for (const NumberFormat& format : seen) {
    EXPECT_EQ(format, seen.front());
    EXPECT_EQ(format.code(), "hh:mm:ss from threads");
  }
}

}  // namespace
}  // namespace idq
