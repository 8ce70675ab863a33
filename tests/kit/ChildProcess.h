#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "tests/kit/WaitFor.h"

namespace idq::kit {

// One started program, in a process group of its own. Its output goes to files; stop() ends it
// and what it started (TERM, then KILL) if it still runs, and the destructor stops it. Every
// test and benchmark starts its programs through this.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Standard input of the programs started from here on: the file at `path`, or /dev/null
  // when it is empty.
  void readInputFrom(const std::string& path) { inputPath_ = path; }
  // Starts argv[0] with the current environment plus `extra`; false when it cannot start.
  // An empty output path discards that stream. keepFd stays open in the child (for Xvfb's
  // -displayfd), -1 for none.
  bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extra,
             const std::string& stdoutPath, const std::string& stderrPath, int keepFd = -1);
  // Waits at most `limit` for the end, woken as it ends; true with the exit status (128 +
  // signal for a signal).
  bool waitExit(std::chrono::milliseconds limit, int& status);
  [[nodiscard]] bool running();
  void stop();
  [[nodiscard]] pid_t pid() const { return pid_; }
  // The peak resident size of the last program waitExit saw end, in KiB, or 0.
  [[nodiscard]] long peakResidentKib() const { return peakResidentKib_; }

 private:
  bool reap(int options, int& status);

  pid_t pid_ = -1;
  std::string inputPath_;
  long peakResidentKib_ = 0;
};

// Runs a shell command line, bounded by `timeoutSeconds` (then it is stopped), and gives its
// standard output; its standard error is discarded.
std::string runCommand(const std::string& command, int timeoutSeconds = 10);
// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::string& path);

}  // namespace idq::kit
