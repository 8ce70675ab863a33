#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace idq::kit {

// The marks a message's words hold, sorted: "%2 and %1" gives {"%1", "%2"}.
inline std::vector<std::string> marks(std::string_view text) {
  std::vector<std::string> found;
  for (std::size_t at = 0; at + 1 < text.size(); ++at) {
    if (text[at] == '%' && text[at + 1] >= '1' && text[at + 1] <= '9') {
      found.emplace_back(text.substr(at, 2));
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Both languages' words for one message: there, told apart, with the same place-holders, so
// that no value goes missing in either language.
inline void expectBothLanguages(std::string_view english, std::string_view chinese) {
  EXPECT_FALSE(english.empty());
  EXPECT_FALSE(chinese.empty());
  EXPECT_NE(english, chinese);
  EXPECT_EQ(marks(english), marks(chinese)) << english;
}

}  // namespace idq::kit
