#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>

#include "tests/kit/TimedRun.h"

namespace idq::bench {

// Runs ours and then the Python baseline in every iteration, so the two take turns: the time
// is ours, and Python's mean time and both peak resident sizes are counters beside it.
template <typename Ours, typename Python>
void timeBesidePython(benchmark::State& state, const Ours& ours, const Python& python) {
  double pythonSeconds = 0;
  long peak = 0;
  long pythonPeak = 0;
  for (auto _ : state) {
    const kit::TimedRun our = ours();
    const kit::TimedRun their = python();
    if (!our.ok || !their.ok) return state.SkipWithError("a run failed");
    state.SetIterationTime(our.seconds);
    pythonSeconds += their.seconds;
    peak = std::max(peak, our.peakKib);
    pythonPeak = std::max(pythonPeak, their.peakKib);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["python_ms"] = pythonSeconds * 1000 / iterations;
  state.counters["peak_MiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["python_peak_MiB"] = static_cast<double>(pythonPeak) / 1024.0;
}

}  // namespace idq::bench
