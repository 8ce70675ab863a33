/*
 * Runs small shell lines through ChildProcess and runCommand() and checks what comes back: status,
 * output files, peak size, and that stopping also ends background processes. For the last, the
 * shell reports the id of what it started, and ends() watches for that id to vanish.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq::kit {
namespace {

using namespace std::chrono_literals;

// Whether a process of this id is gone, within a few seconds.
bool ends(pid_t pid) {
  // Signal 0 only asks whether the process exists. The ids asked about belong to a shell's
  // children, which can still be found until whoever adopts them has reaped them, hence the wait.
  return waitFor([&] { return kill(pid, 0) != 0; }, 5s);
}

TEST(ChildProcessTest, ReadsTheGivenInputAndGivesStatusOutputAndPeakSize) {
  const TemporaryFolder folder;
  // The temporary stream closes at the end of this statement, so the text is in the file before
  // the program opens it.
  std::ofstream(folder.filePath("in")) << "line one\nline two\n";
  ChildProcess program;
  program.readInputFrom(folder.filePath("in"));
  ASSERT_TRUE(program.start({"/bin/sh", "-c", "cat; echo said >&2; exit 3"}, {{"IDQ_X", "x"}},
                            folder.filePath("out"), folder.filePath("err")));
  int status = -1;
  ASSERT_TRUE(program.waitExit(10s, status));
  EXPECT_EQ(status, 3);
  EXPECT_EQ(readFile(folder.filePath("out")), "line one\nline two\n");
  EXPECT_EQ(readFile(folder.filePath("err")), "said\n");
  EXPECT_GT(program.peakResidentKib(), 0);
  EXPECT_FALSE(program.running());
}

TEST(ChildProcessTest, StopEndsTheProgramAndWhatItStarted) {
  const TemporaryFolder folder;
  ChildProcess program;
  const std::string file = folder.filePath("started");
  // $! is the id of the background sleep, and `wait` keeps the shell alive until stop().
  ASSERT_TRUE(
      program.start({"/bin/sh", "-c", "sleep 60 & echo $! > " + file + "; wait"}, {}, "", ""));
  std::string started;
  // The shell creates the file before echo writes to it, so the newline is what shows that the
  // whole number is there.
  ASSERT_TRUE(waitFor(
      [&] {
        started = readFile(file);
        return !started.empty() && started.back() == '\n';
      },
      5s));
  program.stop();
  EXPECT_FALSE(program.running());
  EXPECT_TRUE(ends(std::stoi(started)));
}

TEST(RunCommandTest, GivesStandardOutputOfAnyShellLine) {
  const struct {
    const char* name;
    const char* command;
    const char* output;
  } rows[] = {
      {"nothing", "true", ""},
      {"standard error left out", "echo out; echo err >&2", "out\n"},
      {"single quotes", "printf '%s|' 'a b' \"c'd\"", "a b|c'd|"},
      {"a failing command", "echo partial; exit 7", "partial\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(runCommand(row.command), row.output);
  }
}

// exec keeps the process id, so the number printed by $$ is that of the sleep.
TEST(RunCommandTest, AnOverrunningCommandIsStoppedWithWhatItStarted) {
  // The inner sleep says its id and then outlives the bound by far.
  const std::string said = runCommand("sh -c 'echo $$; exec sleep 60' & wait", 1);
  // std::stoi throws on an empty text, so this must end the test first.
  ASSERT_FALSE(said.empty());
  EXPECT_TRUE(ends(std::stoi(said)));
}

}  // namespace
}  // namespace idq::kit
