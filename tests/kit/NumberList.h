#pragma once

#include <fstream>
#include <string>

#include "app/query/CardNumber.h"

namespace idq::kit {

// The i-th of a run of distinct valid 18-digit card numbers (its check character right, its
// birth date real, its digit groups passing), for lists of up to 15 million. Whoever includes
// this links idq_query, the owner of the check character.
inline std::string distinctCardNumber(long i) {
  // 500 sequence numbers a day; days of 28 in months of 12 from 1930.
  const long day = i / 500;
  const long year = 1930 + day / (28 * 12);
  const long month = 1 + (day / 28) % 12;
  const long dayOfMonth = 1 + day % 28;
  const auto two = [](long value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
  };
  const std::string first17 = "110101" + std::to_string(year) + two(month) + two(dayOfMonth) +
                              std::to_string(100 + i % 500);
  return first17 + checkCharacter(first17);
}

// Writes the first `count` numbers of distinctCardNumber to `path`, one a line, over and over
// until `lines` lines are written (at least `count`); false on failure.
inline bool writeNumberList(const std::string& path, long count, long lines = 0) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  for (long line = 0; line < (lines > count ? lines : count); ++line) {
    file << distinctCardNumber(line % count) << '\n';
  }
  return static_cast<bool>(file.flush());
}

}  // namespace idq::kit
