#include "app/batch/BatchPlan.h"

#include <algorithm>

namespace idq {

namespace {

// A number's byte at `at`, with an x as its last character taken as X: x and X are one check
// character.
char keyByte(std::string_view number, std::size_t at) {
  return at + 1 == number.size() && number[at] == 'x' ? 'X' : number[at];
}

bool numberBefore(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t at = 0; at < common; ++at) {
    const auto x = static_cast<unsigned char>(keyByte(a, at));
    const auto y = static_cast<unsigned char>(keyByte(b, at));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

bool sameNumber(std::string_view a, std::string_view b) {
  return !numberBefore(a, b) && !numberBefore(b, a);
}

}  // namespace

BatchPlan::BatchPlan(std::size_t count,
                     const std::function<std::string_view(std::size_t)>& numberAt,
                     const std::function<NumberFault(std::size_t)>& faultAt)
    : entries_(count) {
  // Numbers sorted, equal ones in list order: each run of equal numbers is one lookup.
  std::vector<std::uint32_t> sorted;
  for (std::size_t i = 0; i < count; ++i) {
    entries_[i].fault = faultAt(i);
    entries_[i].first = static_cast<std::uint32_t>(i);
    if (entries_[i].fault == NumberFault::None) sorted.push_back(static_cast<std::uint32_t>(i));
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&numberAt](std::uint32_t a, std::uint32_t b) {
    return numberBefore(numberAt(a), numberAt(b));
  });
  for (std::size_t run = 0; run < sorted.size();) {
    std::size_t end = run + 1;
    while (end < sorted.size() && sameNumber(numberAt(sorted[end]), numberAt(sorted[run]))) {
      entries_[sorted[end]].first = sorted[run];
      ++end;
    }
    entries_[sorted[run]].lastRepeat = end - run > 1 ? sorted[end - 1] : 0;
    run = end;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (entries_[i].fault != NumberFault::None || entries_[i].first != i) continue;
    entries_[i].distinct = static_cast<std::uint32_t>(distinct_.size());
    distinct_.push_back(static_cast<std::uint32_t>(i));
  }
}

}  // namespace idq
