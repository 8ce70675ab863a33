// find (needle present near the end), replace and split on ASCII, mixed and all-double-byte
// texts of 1, 4 and 16 MiB, each registered right after its floor on the same bytes: memchr
// for find, memcpy for replace, memchr plus memcpy for split. Every run of ours reports
// of_floor, the floor's time over its own, taken from the floor's latest run in this process.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true and read the
// medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "text/TextOps.h"

namespace idq {
namespace {

constexpr int kMiB = 1 << 20;

enum class Kind { Ascii, Mixed, DoubleByte };

const char* nameOf(Kind kind) {
  switch (kind) {
    case Kind::Ascii:
      return "ascii";
    case Kind::Mixed:
      return "mixed";
    case Kind::DoubleByte:
      return "double";
  }
  return "";
}

// The inputs of one kind and size. The needle's first byte occurs nowhere else in the text,
// so memchr for it scans the same bytes as the search. `sought` is replaced and split at.
struct Sample {
  Text text;
  Text needle;
  Text sought;
  Text replacement;
};

// Deterministic characters: ASCII letters, spaces and one ";" in 16, with GBK pairs for a
// third of the mixed text; for double-byte text pairs only, one in 8 of them 、 (A1 A2).
class Characters {
 public:
  explicit Characters(Kind kind, std::uint32_t seed) : kind_(kind), seed_(seed) {}

  // Whole characters until exactly `size` bytes are added (size even for double-byte text).
  void append(std::string& out, std::size_t size) {
    const std::size_t end = out.size() + size;
    while (out.size() < end) {
      const std::uint32_t r = next();
      const std::size_t room = end - out.size();
      if (kind_ == Kind::DoubleByte) {
        if (r % 8 == 0) {
          out += "\xA1\xA2";
        } else {
          pushPair(out, next());
        }
      } else if (r % 16 == 0) {
        out.push_back(';');
      } else if (r % 9 == 0) {
        out.push_back(' ');
      } else if (kind_ == Kind::Mixed && r % 3 == 0 && room >= 2) {
        pushPair(out, next());
      } else {
        out.push_back(static_cast<char>('a' + (r >> 4) % 26));
      }
    }
  }

 private:
  std::uint32_t next() {
    seed_ = seed_ * 1103515245U + 12345U;
    return seed_ >> 8;
  }

  // Leads 0x81..0xFD and second bytes 0x40..0xFD, as GBK uses them; 0xFE is left out.
  static void pushPair(std::string& out, std::uint32_t r) {
    out.push_back(static_cast<char>(0x81 + r % 0x7D));
    char second = static_cast<char>(0x40 + (r >> 8) % 0xBE);
    if (second == 0x7F) second = 0x5C;
    out.push_back(second);
  }

  Kind kind_;
  std::uint32_t seed_;
};

const Sample& sampleOf(Kind kind, int size) {
  static std::map<std::pair<Kind, int>, Sample> samples;
  const auto found = samples.find({kind, size});
  if (found != samples.end()) return found->second;
  Sample sample;
  const bool doubleByte = kind == Kind::DoubleByte;
  sample.needle = doubleByte ? "\xFE\xB5\xFE\xD7" : "#end";
  sample.sought = doubleByte ? "\xA1\xA2" : ";";
  sample.replacement = doubleByte ? "\xA3\xAC" : ", ";
  constexpr std::size_t kTail = 256;
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  Characters characters(kind, 12345);
  characters.append(bytes, static_cast<std::size_t>(size) - kTail - sample.needle.bytes().size());
  bytes += sample.needle.bytes();
  characters.append(bytes, kTail);
  sample.text = Text(std::move(bytes));
  return samples.emplace(std::make_pair(kind, size), std::move(sample)).first->second;
}

using Clock = std::chrono::steady_clock;

// Seconds per iteration of each floor's latest run, by operation, kind and size.
std::map<std::string, double>& floorSeconds() {
  static std::map<std::string, double> seconds;
  return seconds;
}

template <typename Body>
void measure(benchmark::State& state, const std::string& key, bool isFloor, int size, Body body) {
  const auto start = Clock::now();
  for (auto _ : state) body();
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count() /
                         static_cast<double>(state.iterations());
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
  if (isFloor) {
    floorSeconds()[key] = seconds;
    return;
  }
  const auto floor = floorSeconds().find(key);
  if (floor != floorSeconds().end()) state.counters["of_floor"] = floor->second / seconds;
}

void findFloor(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  const std::string_view view = sample.text.view();
  const char first = sample.needle.view().front();
  measure(state, key, true, size,
          [&] { benchmark::DoNotOptimize(std::memchr(view.data(), first, view.size())); });
}

void findOurs(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  measure(state, key, false, size,
          [&] { benchmark::DoNotOptimize(find(sample.text, sample.needle, CaseMode::Exact)); });
}

void replaceFloor(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  const std::string_view view = sample.text.view();
  std::string out(view.size(), '\0');
  measure(state, key, true, size, [&] {
    std::memcpy(out.data(), view.data(), view.size());
    benchmark::ClobberMemory();
  });
}

void replaceOurs(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  measure(state, key, false, size, [&] {
    benchmark::DoNotOptimize(
        replace(sample.text, sample.sought, sample.replacement, CaseMode::Exact));
  });
}

// Every separator found by memchr for its first byte and a compare, every segment copied.
void splitFloor(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  const std::string_view view = sample.text.view();
  const std::string_view separator = sample.sought.view();
  std::string out(view.size(), '\0');
  measure(state, key, true, size, [&] {
    const char* const begin = view.data();
    const char* const end = begin + view.size();
    const char* segment = begin;
    char* to = out.data();
    for (const char* at = begin;
         (at = static_cast<const char*>(
              std::memchr(at, separator.front(), static_cast<std::size_t>(end - at)))) &&
         static_cast<std::size_t>(end - at) >= separator.size();) {
      if (std::memcmp(at, separator.data(), separator.size()) != 0) {
        ++at;
        continue;
      }
      std::memcpy(to, segment, static_cast<std::size_t>(at - segment));
      to += at - segment;
      at += separator.size();
      segment = at;
    }
    std::memcpy(to, segment, static_cast<std::size_t>(end - segment));
    benchmark::ClobberMemory();
  });
}

void splitOurs(benchmark::State& state, Kind kind, int size, const std::string& key) {
  const Sample& sample = sampleOf(kind, size);
  measure(state, key, false, size,
          [&] { benchmark::DoNotOptimize(split(sample.text, sample.sought)); });
}

using Runner = void (*)(benchmark::State&, Kind, int, const std::string&);

struct Operation {
  const char* name;
  const char* floorName;
  Runner floor;
  Runner ours;
};

// The floor first, then ours, for every operation, kind and size.
const bool kRegistered = [] {
  const Operation operations[] = {
      {"find", "memchr", findFloor, findOurs},
      {"replace", "memcpy", replaceFloor, replaceOurs},
      {"split", "memchr+memcpy", splitFloor, splitOurs},
  };
  for (const Operation& operation : operations) {
    for (const Kind kind : {Kind::Ascii, Kind::Mixed, Kind::DoubleByte}) {
      for (const int mebibytes : {1, 4, 16}) {
        const std::string key = std::string(operation.name) + "/" + nameOf(kind) + "/" +
                                std::to_string(mebibytes) + "MiB";
        const int size = mebibytes * kMiB;
        const Runner floor = operation.floor;
        const Runner ours = operation.ours;
        benchmark::RegisterBenchmark(
            (key + "/floor:" + operation.floorName).c_str(),
            [=](benchmark::State& state) { floor(state, kind, size, key); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((key + "/ours").c_str(), [=](benchmark::State& state) {
          ours(state, kind, size, key);
        })->Unit(benchmark::kMicrosecond);
      }
    }
  }
  return true;
}();

// Not in the text: the whole text is scanned, beside the standard library's search.
const Text kAbsent = "qjxq#z";

void BM_FindAbsentAscii(benchmark::State& state) {
  const Text& text = sampleOf(Kind::Ascii, static_cast<int>(state.range(0))).text;
  for (auto _ : state) benchmark::DoNotOptimize(find(text, kAbsent, CaseMode::Exact));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_FindAbsentAsciiStringView(benchmark::State& state) {
  const Text& text = sampleOf(Kind::Ascii, static_cast<int>(state.range(0))).text;
  const std::string_view view = text.view();
  const std::string_view needle = kAbsent.view();
  for (auto _ : state) benchmark::DoNotOptimize(view.find(needle));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_FindAbsentAsciiStringView)->Arg(4 * kMiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindAbsentAscii)->Arg(4 * kMiB)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace idq
