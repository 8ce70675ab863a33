#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace idq::kit {

// The middle of the values, or the mean of the two middle ones for an even count; 0 for none.
// The one median of the benchmarks' figures.
inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  const double lower =
      *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
  return (lower + upper) / 2;
}

}  // namespace idq::kit
