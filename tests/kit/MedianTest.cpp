#include <gtest/gtest.h>

#include <vector>

#include "tests/kit/Median.h"

namespace idq::kit {
namespace {

TEST(MedianTest, MiddleOfTheValuesInAnyOrder) {
  const struct {
    const char* name;
    std::vector<double> values;
    double median;
  } rows[] = {
      {"none", {}, 0},
      {"one", {7}, 7},
      {"two: their mean", {1, 4}, 2.5},
      {"odd count, unsorted", {9, 1, 5}, 5},
      {"even count, unsorted", {8, 2, 6, 4}, 5},
      {"repeated middle", {3, 3, 1, 3, 9}, 3},
      {"an outlier does not move it", {10, 11, 12, 1000}, 11.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_DOUBLE_EQ(median(row.values), row.median);
  }
}

}  // namespace
}  // namespace idq::kit
