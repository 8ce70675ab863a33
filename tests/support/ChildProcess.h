#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace idq::support {

// One started program. Its output goes to files; stop() ends it (TERM, then KILL) if it still
// runs, and the destructor stops it.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts argv[0] with the current environment plus `extra`; false when it cannot start.
  // stdin is /dev/null; an empty output path discards that stream. keepFd stays open in the
  // child (for Xvfb's -displayfd), -1 for none.
  bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& extra,
             const std::string& stdoutPath, const std::string& stderrPath, int keepFd = -1);
  // Waits at most `limit` for the end; true with the exit status (128 + signal for a signal).
  bool waitExit(std::chrono::milliseconds limit, int& status);
  [[nodiscard]] bool running();
  void stop();
  [[nodiscard]] pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
};

// Runs a shell command line, bounded by `timeout` seconds, and gives its standard output.
std::string runCommand(const std::string& command, int timeoutSeconds = 10);
// The whole content of a file, empty when it cannot be read.
std::string readFile(const std::string& path);
// Polls `condition` every 50 ms until it holds or `limit` passes; gives its last value.
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit);

}  // namespace idq::support

#include <thread>

namespace idq::support {
template <typename Condition>
bool waitFor(Condition condition, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}
}  // namespace idq::support
