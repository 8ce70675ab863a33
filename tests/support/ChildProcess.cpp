/*
 * Starts a program in its own process group, follows it by pid and ends it on request. pid_ ties
 * the methods together: it is positive from a successful start() until the child is reaped, and
 * whichever method reaps it sets -1. That keeps a later signal from reaching an unrelated process
 * that got the same number. The free functions run a bounded shell command and read a file whole.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

extern char** environ;

namespace idq::support {

bool ChildProcess::start(const std::vector<std::string>& argv,
                         const std::map<std::string, std::string>& extra,
                         const std::string& stdoutPath, const std::string& stderrPath, int keepFd) {
  // Keyed by name so that a value in extra replaces the inherited one instead of adding a second
  // entry for the same variable.
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string line = *entry;
    const auto equals = line.find('=');
    if (equals != std::string::npos) environment[line.substr(0, equals)] = line.substr(equals + 1);
  }
  for (const auto& [key, value] : extra) environment[key] = value;
  std::vector<std::string> lines;
  for (const auto& [key, value] : environment) lines.push_back(key + "=" + value);
  std::vector<char*> envp;
  // envp points into the strings of lines, as argp does into args, so neither vector may change or
  // go away before the spawn.
  for (std::string& line : lines) envp.push_back(line.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& arg : args) argp.push_back(arg.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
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
  posix_spawnattr_setpgroup(&attributes, 0);
  // Returns the error number itself, not -1 with errno. argv needs at least one element, as
  // argp[0] names the program.
  const int result = posix_spawnp(&pid_, argp[0], &actions, &attributes, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // A failed spawn leaves the pid unspecified, so it is reset for the checks in the other methods.
  if (result != 0) pid_ = -1;
  return result == 0;
}

bool ChildProcess::waitExit(std::chrono::milliseconds limit, int& status) {
  if (pid_ <= 0) return false;
  int raw = 0;
  const bool ended = waitFor(
      [&] {
        // Gives 0 while the child still runs, so the polling goes on.
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        return done == pid_;
      },
      limit);
  if (!ended) return false;
  // Exit code 3 gives 3; an end by SIGKILL, signal 9, gives 137.
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  pid_ = -1;
  return true;
}

bool ChildProcess::running() {
  if (pid_ <= 0) return false;
  int raw = 0;
  // An ended child is reaped here and its status dropped, so a later waitExit() returns false.
  if (waitpid(pid_, &raw, WNOHANG) == pid_) {
    pid_ = -1;
    return false;
  }
  return true;
}

void ChildProcess::stop() {
  if (pid_ <= 0) return;
  // A negative pid signals the whole group that start() made.
  kill(-pid_, SIGTERM);
  int status = 0;
  if (waitExit(std::chrono::seconds(3), status)) return;
  kill(-pid_, SIGKILL);
  // KILL cannot be caught, so this wait has no limit.
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::string runCommand(const std::string& command, int timeoutSeconds) {
  // The command stands in single quotes and so must contain none itself. After the time limit
  // comes TERM, and KILL two seconds later.
  const std::string bounded =
      "timeout -k 2 " + std::to_string(timeoutSeconds) + " sh -c '" + command + "' 2>/dev/null";
  FILE* pipe = popen(bounded.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string output;
  char buffer[4096];
  while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, count);
  }
  pclose(pipe);
  return output;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace idq::support
