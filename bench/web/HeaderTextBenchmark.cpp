// MergeCookies of n sent and n answer cookies (1,000 to 16,000 each), each size registered right
// after its floor: the split of both lists at ";", the one pass over the items that every merge
// makes. Goal: 16,000 plus 16,000 cookies in under 50 ms, and linear growth.
#include <benchmark/benchmark.h>

#include <string>

#include "text/TextOps.h"
#include "web/HeaderText.h"

namespace {

using idq::Text;

// Half of the answer's names are also sent; every hundredth answer item deletes its cookie,
// and every fiftieth sent item repeats the one before it.
struct Lists {
  Text sent;
  Text answer;
};

Lists listsOf(int count) {
  std::string sent;
  std::string answer;
  // Appended piece by piece: GCC 12 gives a false -Wrestrict for "c" + std::to_string(...).
  const auto item = [](std::string& list, int name, char valueLetter, int value) {
    if (!list.empty()) list += "; ";
    list += 'c';
    list += std::to_string(name);
    list += '=';
    list += valueLetter;
    list += std::to_string(value);
  };
  for (int i = 0; i < count; ++i) {
    const int name = i % 50 == 49 ? i - 1 : i;
    item(sent, name, 'v', name);
    if (i % 100 == 0) {
      answer += answer.empty() ? "" : "; ";
      answer += 'c';
      answer += std::to_string(i + count / 2);
      answer += "=deleted";
    } else {
      item(answer, i + count / 2, 'w', i);
    }
  }
  return {Text(std::move(sent)), Text(std::move(answer))};
}

void BM_SplitBothLists(benchmark::State& state) {
  const Lists lists = listsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(idq::split(lists.sent, ";"));
    benchmark::DoNotOptimize(idq::split(lists.answer, ";"));
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

void BM_MergeCookies(benchmark::State& state) {
  const Lists lists = listsOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    Text sent = lists.sent;
    Text answer = lists.answer;
    benchmark::DoNotOptimize(idq::MergeCookies(sent, answer));
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

// Floor and merge take turns, size by size.
const bool kRegistered = [] {
  for (const int count : {1000, 4000, 16000}) {
    benchmark::RegisterBenchmark("BM_SplitBothLists", BM_SplitBothLists)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_MergeCookies", BM_MergeCookies)
        ->Arg(count)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
