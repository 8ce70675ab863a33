#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "text/TextOps.h"

namespace idq {
namespace {

constexpr int kMiB = 1 << 20;

// Deterministic words of ASCII letters and GBK characters, joined by ";" and spaces.
Text mixedText(int size) {
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245U + 12345U; };
  while (out.size() < static_cast<std::size_t>(size)) {
    const std::uint32_t r = next() >> 8;
    if (r % 3 == 0) {
      out.push_back(static_cast<char>(0xB0 + r % 0x40));
      out.push_back(static_cast<char>(0xA1 + (r >> 8) % 0x5E));
    } else {
      out.push_back(static_cast<char>('a' + r % 26));
    }
    if (r % 11 == 0) out.push_back(';');
    if (r % 7 == 0) out.push_back(' ');
  }
  out.resize(static_cast<std::size_t>(size));
  if (static_cast<unsigned char>(out.back()) >= 0x80) out.back() = 'z';
  return Text(std::move(out));
}

Text asciiText(int size) {
  std::string out;
  out.reserve(static_cast<std::size_t>(size));
  std::uint32_t seed = 777;
  while (out.size() < static_cast<std::size_t>(size)) {
    seed = seed * 1103515245U + 12345U;
    const std::uint32_t r = (seed >> 8) % 27;
    out.push_back(r == 26 ? ' ' : static_cast<char>('a' + r));
  }
  return Text(std::move(out));
}

// Not in either text: found nowhere, so the whole text is scanned.
const Text kAbsent = "qjxq#z";

void BM_FindMixed(benchmark::State& state) {
  const Text text = mixedText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(find(text, kAbsent, CaseMode::Exact));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_ReplaceMixed(benchmark::State& state) {
  const Text text = mixedText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(replace(text, ";", ", ", CaseMode::Exact));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_SplitMixed(benchmark::State& state) {
  const Text text = mixedText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(split(text, ";"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

void BM_FindAscii(benchmark::State& state) {
  const Text text = asciiText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(find(text, kAbsent, CaseMode::Exact));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The baseline: the standard library's search over the same bytes.
void BM_FindAsciiStringView(benchmark::State& state) {
  const Text text = asciiText(static_cast<int>(state.range(0)));
  const std::string_view view = text.view();
  const std::string_view needle = kAbsent.view();
  for (auto _ : state) benchmark::DoNotOptimize(view.find(needle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FindMixed)->Arg(kMiB)->Arg(4 * kMiB)->Complexity(benchmark::oN);
BENCHMARK(BM_ReplaceMixed)->Arg(kMiB)->Arg(4 * kMiB)->Complexity(benchmark::oN);
BENCHMARK(BM_SplitMixed)->Arg(kMiB)->Arg(4 * kMiB)->Complexity(benchmark::oN);
BENCHMARK(BM_FindAscii)->Arg(kMiB)->Arg(4 * kMiB);
BENCHMARK(BM_FindAsciiStringView)->Arg(kMiB)->Arg(4 * kMiB);

}  // namespace
}  // namespace idq
