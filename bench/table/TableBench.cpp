// A list checked before any lookup is paid, as a user runs it: idcard-lookup --check -i IN -o
// OUT over 1,000 and 100,000 rows (name, card number, phone) of .xlsx and CSV, written back with
// the check's columns, beside the same work in Python (openpyxl read-only and write-only; the
// csv module), the two taking turns in every iteration, each with its peak resident size. A
// CSV written back must be the same bytes from both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/BesidePython.h"
#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/TimedRun.h"

namespace {

using Run = idq::kit::TimedRun;

Run runProgram(const std::vector<std::string>& argv) {
  return idq::kit::timedRun(argv, {{"LANG", "C.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}});
}

// The input lists, made once by the Python side (openpyxl writes shared strings, as Excel does).
class Inputs {
 public:
  static Inputs& get() {
    static Inputs inputs;
    return inputs;
  }
  std::string list(int rows, const std::string& extension) {
    const std::string path = folder_.filePath("people-" + std::to_string(rows) + "." + extension);
    if (!std::filesystem::exists(path))
      runProgram({"/usr/bin/python3", IDQ_TABLE_COPY_PY, "--make", std::to_string(rows), path});
    return path;
  }
  [[nodiscard]] std::string output(const std::string& name) const { return folder_.filePath(name); }

 private:
  idq::kit::TemporaryFolder folder_;
};

std::string readWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void checkList(benchmark::State& state, const std::string& extension) {
  const int rows = static_cast<int>(state.range(0));
  Inputs& inputs = Inputs::get();
  const std::string in = inputs.list(rows, extension);
  if (!std::filesystem::exists(in)) return state.SkipWithError("the input was not made");
  const std::string ours = inputs.output("ours." + extension);
  const std::string python = inputs.output("python." + extension);
  idq::bench::timeBesidePython(
      state,
      [&] {
        return runProgram({IDQ_LOOKUP_PATH, "--check", "-i", in, "-o", ours});
      },
      [&] {
        return runProgram({"/usr/bin/python3", IDQ_TABLE_COPY_PY, in, python});
      });
  // The same work: a CSV written back is the same bytes from both.
  if (extension == "csv" && readWhole(ours) != readWhole(python)) {
    state.SkipWithError("the baseline's output differs from ours");
  }
}

void BM_CheckXlsx(benchmark::State& state) { checkList(state, "xlsx"); }
void BM_CheckCsv(benchmark::State& state) { checkList(state, "csv"); }

BENCHMARK(BM_CheckXlsx)->Arg(1000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckXlsx)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckCsv)->Arg(1000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckCsv)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
