#include "app/batch/BatchPlan.h"

#include <algorithm>

namespace idq {

BatchPlan::BatchPlan(std::size_t count,
                     const std::function<std::string_view(std::size_t)>& numberAt, FormRule rule)
    : entries_(count) {
  // Numbers sorted, equal ones in list order: each run of equal numbers is one lookup.
  std::vector<std::uint32_t> sorted;
  for (std::size_t i = 0; i < count; ++i) {
    entries_[i].fault = numberFault(numberAt(i), rule);
    entries_[i].first = static_cast<std::uint32_t>(i);
    if (entries_[i].fault == NumberFault::None) sorted.push_back(static_cast<std::uint32_t>(i));
  }
  std::stable_sort(sorted.begin(), sorted.end(), [&numberAt](std::uint32_t a, std::uint32_t b) {
    return numberAt(a) < numberAt(b);
  });
  for (std::size_t run = 0; run < sorted.size();) {
    std::size_t end = run + 1;
    while (end < sorted.size() && numberAt(sorted[end]) == numberAt(sorted[run])) {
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
