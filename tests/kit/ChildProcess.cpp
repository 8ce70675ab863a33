/*
 * Starts programs with posix_spawnp and follows them to their end. start() keeps the id in pid_;
 * waitExit() and running() both collect the end through reap(), which notes the peak size and sets
 * pid_ back to -1, so that later calls find nothing to wait for. An exit status is handed out
 * once: if running() is the one to see the end, it drops the status. stop() signals the whole
 * group, and runCommand() joins these steps around an output file in a temporary folder.
 */
#include "tests/kit/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>

#include "tests/kit/TemporaryFolder.h"

extern char** environ;

namespace idq::kit {

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& extra,
                         const std::string& stdoutPath, const std::string& stderrPath, int keepFd) {
  // Keyed by name, so an entry of `extra` replaces the inherited variable instead of standing
  // beside it.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    const auto equals = line.find('=');
    // Split at the first '=' only: "A=b=c" gives the name A and the value "b=c".
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const auto& [key, value] : extra) environment[key] = value;
  std::vector<std::string> lines;
  for (const auto& [key, value] : environment) lines.push_back(key + "=" + value);
  std::vector<char*> envp;
  // These pointers lead into the strings of `lines`, so they are taken once it has stopped
  // growing, and it must live until the spawn. The same holds for `args` and `argp`.
  for (std::string& line : lines) envp.push_back(line.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(
      &actions, 0, inputPath_.empty() ? "/dev/null" : inputPath_.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1,
                                   stdoutPath.empty() ? "/dev/null" : stdoutPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2,
                                   stderrPath.empty() ? "/dev/null" : stderrPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (keepFd >= 0) {
    // Duplicating onto itself clears close-on-exec in the child.
    posix_spawn_file_actions_adddup2(&actions, keepFd, keepFd);
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // A group of its own, so stop() reaches whatever it starts.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a group numbered as the child's own id, which is what lets stop() signal -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  const int result = posix_spawnp(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns its error instead of setting errno, and pid_ has no dependable value
  // after a failure.
  if (result != 0) pid_ = -1;
  return result == 0;
}

bool ChildProcess::reap(int options, int& status) {
  int raw = 0;
  rusage usage{};
  // With WNOHANG, wait4 gives 0 while the program still runs, so that case and an error both count
  // as not reaped.
  if (wait4(pid_, &raw, options, &usage) != pid_) return false;
  // "exit 3" gives 3; an end by SIGKILL, signal 9, gives 137.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  peakResidentKib_ = usage.ru_maxrss;
  // Once reaped, the number may be given to another process, so it must not be signalled or waited
  // for again.
  pid_ = -1;
  return true;
}

bool ChildProcess::waitExit(std::chrono::milliseconds limit, int& status) {
  if (pid_ <= 0) return false;
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + limit;
  // A descriptor of the child becomes readable as it ends, so a benchmark's timing is not
  // rounded up to a polling tick; without one, look every 10 ms.
  const int ending = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  bool ended = false;
  // Reaping comes before the look at the clock, so a program that has already ended is seen even
  // with a limit of zero.
  while (!(ended = reap(WNOHANG, status))) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    if (ending >= 0) {
      pollfd readable{ending, POLLIN, 0};
      // The result is not needed: the next round reaps or finds the time gone. The clamp keeps a
      // very long limit within poll's int.
      poll(&readable, 1, static_cast<int>(std::min<long long>(left.count(), INT_MAX)));
    } else {
      std::this_thread::sleep_for(
          std::min<std::chrono::milliseconds>(left, std::chrono::milliseconds(10)));
    }
  }
  if (ending >= 0) close(ending);
  return ended;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  return !reap(WNOHANG, status);
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  // The negative number addresses the whole group.
  kill(-pid_, SIGTERM);
  int status = 0;
  if (waitExit(std::chrono::seconds(3), status)) return;
  kill(-pid_, SIGKILL);
  // This wait has no limit, as SIGKILL cannot be caught or ignored.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string runCommand(const std::string& command, int timeoutSeconds) {
  // Declared before the shell, so it is destroyed after it, and the folder is still there while
  // the shell is being stopped.
  const TemporaryFolder folder;
  const std::string output = folder.filePath("output");
  ChildProcess shell;
  if (!shell.start({"/bin/sh", "-c", command}, {}, output, "")) return {};
  int status = 0;
  // After a timeout, whatever was written until then is still returned.
  if (!shell.waitExit(std::chrono::seconds(timeoutSeconds), status)) shell.stop();
  return readFile(output);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  // Inserts nothing for a file that is empty or could not be opened, so the two look alike to the
  // caller.
  content << in.rdbuf();
  return content.str();
}

}  // namespace idq::kit
