// The real program as a native Wayland client of a headless weston, with Qt's Wayland plugin:
// with no X server beside it, it runs on Wayland and says so once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/WaitOrFail.h"

namespace idq::e2e {
namespace {

using namespace std::chrono_literals;
using kit::ChildProcess;
using kit::readFile;
using kit::waitFor;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr const char* kSocket = "idq-test-wayland";

TEST(WaylandStartTest, ComesUpAsAWaylandClientAndEndsOnTerm) {
  kit::TemporaryFolder folder;
  const std::string runtime = folder.filePath("runtime");
  std::filesystem::create_directories(runtime);
  chmod(runtime.c_str(), 0700);

  kit::StandinProcess standin;
  ASSERT_TRUE(standin.start(IDQ_STANDIN_PATH, folder.path(), kCode))
      << "the stand-in did not report its port within 10 s";
  const std::string config =
      kit::writeSettingsFile(folder.filePath("config"), kCode, standin.address());
  ASSERT_FALSE(config.empty());

  ChildProcess weston;
  ASSERT_TRUE(weston.start({"weston", "--backend=headless-backend.so",
                            std::string("--socket=") + kSocket, "--idle-time=0"},
                           {{"XDG_RUNTIME_DIR", runtime}}, folder.filePath("weston.out"),
                           folder.filePath("weston.err")))
      << "weston is missing (scripts/packages/app.txt)";
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(runtime + "/" + kSocket); }, 10s,
                      "weston's socket", [&] { return readFile(folder.filePath("weston.err")); }));

  // Wayland alone: no X server, and no platform named by the user.
  unsetenv("DISPLAY");
  unsetenv("QT_QPA_PLATFORM");
  const std::string painted = folder.filePath("painted.txt");
  ChildProcess program;
  ASSERT_TRUE(program.start({IDQ_PROGRAM_PATH},
                            {{"XDG_RUNTIME_DIR", runtime},
                             {"WAYLAND_DISPLAY", kSocket},
                             {"XDG_CONFIG_HOME", config},
                             {"IDQ_PAINTED_TEXT_FILE", painted}},
                            folder.filePath("program.out"), folder.filePath("program.err")));
  // The result label paints once the compositor has shown the window.
  waitFor([&] { return std::filesystem::exists(painted); }, 15s, "the label's first painting",
          [&] { return readFile(folder.filePath("program.err")); });
  EXPECT_TRUE(program.running());

  kill(program.pid(), SIGTERM);
  int status = -1;
  ASSERT_TRUE(program.waitExit(10s, status)) << "the program did not end";
  EXPECT_EQ(status, 128 + SIGTERM) << "it ended on something other than the TERM it was sent";
  EXPECT_EQ(readFile(folder.filePath("program.err")),
            "idcard-query: running as a Wayland client, where the window can neither centre "
            "itself nor stay on top of other windows\n");
}

}  // namespace
}  // namespace idq::e2e
