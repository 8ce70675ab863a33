#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "app/query/CardNumber.h"

namespace idq {

// Which entries of a list are looked up: each distinct number once, in the order it first
// comes, and none that may not be sent. Kept small: a list may hold millions.
class BatchPlan {
 public:
  struct Entry {
    // The first entry with the same number: itself when it is the first.
    std::uint32_t first = 0;
    // The last entry that repeats this one; 0 when none does.
    std::uint32_t lastRepeat = 0;
    // Its place among the distinct numbers, for a first entry that is looked up.
    std::uint32_t distinct = 0;
    NumberFault fault = NumberFault::None;
  };

  // `numberAt(i)` is entry i's number as it would be sent, `faultAt(i)` what keeps it from
  // being looked up, for i below `count`. Numbers that differ only in the case of an x as
  // their check character are one number.
  BatchPlan(std::size_t count, const std::function<std::string_view(std::size_t)>& numberAt,
            const std::function<NumberFault(std::size_t)>& faultAt);

  [[nodiscard]] const std::vector<Entry>& entries() const { return entries_; }
  [[nodiscard]] const Entry& entry(std::size_t index) const { return entries_[index]; }
  // The entry of each distinct number to look up, in list order.
  [[nodiscard]] const std::vector<std::uint32_t>& distinct() const { return distinct_; }
  [[nodiscard]] bool isRepeat(std::size_t index) const { return entries_[index].first != index; }

 private:
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> distinct_;
};

}  // namespace idq
