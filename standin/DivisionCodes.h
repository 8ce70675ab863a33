#pragma once

#include <string>
#include <string_view>

namespace idq {

// Where a six-digit administrative division code lies, as names in UTF-8.
struct DivisionPlace {
  std::string province;
  std::string city;
  std::string region;
};

// The national administrative division codes (GB/T 2260): every province-level division and a
// selection of cities and districts. An unknown part gives an empty name.
class DivisionCodes {
 public:
  // The place of a six-digit code; all names empty for a code that is not six digits.
  [[nodiscard]] static DivisionPlace lookup(std::string_view code);
  // The name of one code (XX0000 province, XXYY00 city, XXYYZZ district), or empty.
  [[nodiscard]] static std::string_view name(std::string_view code);
};

}  // namespace idq
