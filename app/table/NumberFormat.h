#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace idq {

// A number-format code ("yyyy-mm-dd"), kept once for the whole process so that a cell holds
// only a small index to it. Default-constructed is General, the empty code. Safe to use from
// any thread.
class NumberFormat {
 public:
  NumberFormat() = default;
  // The format of `code`; General for the empty code, and past a million distinct codes (a
  // hostile file's), so that the codes kept stay bounded.
  explicit NumberFormat(std::string_view code);

  // The code; empty for General.
  [[nodiscard]] const std::string& code() const;
  [[nodiscard]] bool empty() const { return index_ == 0; }

  friend bool operator==(NumberFormat, NumberFormat) = default;

 private:
  std::uint32_t index_ = 0;
};

}  // namespace idq
