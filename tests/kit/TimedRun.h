#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"

namespace idq::kit {

// A whole program's run as a benchmark takes it: ended with status 0 within the time, how long
// from spawn to exit, and its peak resident size.
struct TimedRun {
  bool ok = false;
  double seconds = 0;
  long peakKib = 0;
};

// Runs `argv` with `environment`, standard input from the file `input` (none when empty) and
// its output dropped.
inline TimedRun timedRun(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& environment,
                         const std::string& input = {},
                         std::chrono::seconds limit = std::chrono::minutes(10)) {
  ChildProcess program;
  if (!input.empty()) program.readInputFrom(input);
  TimedRun run;
  const auto start = std::chrono::steady_clock::now();
  if (!program.start(argv, environment, "", "")) return run;
  int status = -1;
  if (!program.waitExit(limit, status)) return run;
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.peakKib = program.peakResidentKib();
  run.ok = status == 0;
  return run;
}

}  // namespace idq::kit
