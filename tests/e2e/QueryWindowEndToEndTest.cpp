// The query window as a user meets it in a real X server (Xvfb with openbox) beside other
// applications: the repair dialog that leaves their keyboard alone, the settings dialog of a
// second process, the copy menu of the result and the words of a failure.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TcpConnections.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/XDesktop.h"
#include "tests/kit/XServerEnvironment.h"
#include "tests/kit/XWatch.h"

namespace idq::e2e {
namespace {

using namespace std::chrono_literals;
using kit::ChildProcess;
using kit::readFile;
using kit::runCommand;
using kit::StandinProcess;
using kit::waitFor;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr const char* kWrongCode = "00000000000000000000000000000000";
constexpr const char* kNumber = "110101199003071234";
const std::string kHeading = kit::kHeadingUtf8;
const std::string kBeijingLines = kit::shownUtf8(kit::beijingAnswer(kNumber));

// The code field, where the settings dialog lays it out.
constexpr int kCodeFieldX = 200;
constexpr int kCodeFieldY = 88;

using kit::xserver;

// Where the window stands among the managed windows, bottom first; -1 when it is not there.
int stackingPlace(std::uint32_t window) {
  const std::vector<std::uint32_t> stacking = xserver().stacking();
  const auto at = std::find(stacking.begin(), stacking.end(), window);
  return at == stacking.end() ? -1 : static_cast<int>(at - stacking.begin());
}

bool demandsAttention(std::uint32_t window) {
  const std::vector<std::string> state = xserver().atomNames(window, "_NET_WM_STATE");
  return std::find(state.begin(), state.end(), "_NET_WM_STATE_DEMANDS_ATTENTION") != state.end();
}

// The visible window of the process whose outer size (frame included) is this, once it
// shows; 0 when none does within 10 s.
std::uint32_t waitForWindow(pid_t pid, int width, int height) {
  std::uint32_t found = 0;
  waitFor(
      [&] {
        for (const std::uint32_t window : xserver().windowsOf(pid)) {
          const kit::XArea area = xserver().outerArea(window);
          if (area.width == width && area.height == height) {
            found = window;
            return true;
          }
        }
        return false;
      },
      10s);
  return found;
}

using kit::connectedTo;

class QueryWindowEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directories(folder_ + "/config/idcard-query");
    std::filesystem::create_directories(folder_ + "/runtime");
    chmod((folder_ + "/runtime").c_str(), 0700);
  }
  void TearDown() override {
    settingsProgram_.stop();
    program_.stop();
    other_.stop();
    standin_.stop();
  }

  std::string settingsPath() const { return folder_ + "/config/idcard-query/settings.ini"; }
  std::string paintedPath() const { return folder_ + "/painted.txt"; }
  std::string errorPath() const { return folder_ + "/program.err"; }

  std::string startStandin(const std::vector<std::string>& switches = {}) {
    EXPECT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_, kCode, switches))
        << "the stand-in did not report its port";
    return standin_.address();
  }

  void writeSettings(const std::string& code, const std::string& address) {
    ASSERT_FALSE(kit::writeSettingsFile(folder_ + "/config", code, address).empty());
  }

  std::map<std::string, std::string> environment(const std::string& language) const {
    return {{"XDG_CONFIG_HOME", folder_ + "/config"},
            {"XDG_RUNTIME_DIR", folder_ + "/runtime"},
            {"IDQ_PAINTED_TEXT_FILE", paintedPath()},
            {"LANG", language},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""}};
  }

  // Starts the program; gives its query window once it has painted, or 0.
  std::uint32_t startProgram(const std::string& language = "C.UTF-8") {
    std::filesystem::remove(paintedPath());
    if (!program_.start({IDQ_PROGRAM_PATH}, environment(language), folder_ + "/program.out",
                        errorPath())) {
      return 0;
    }
    const std::uint32_t window = waitForWindow(program_.pid(), 380, 250);
    if (window == 0) return 0;
    if (!waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s)) return 0;
    return window;
  }

  // A second application, which has the keyboard once the user clicks into it: xev in a corner
  // of the screen, away from the centred windows of the program.
  std::uint32_t startOtherApplication() {
    if (!other_.start({"xev", "-geometry", "300x200+0+0"}, {}, "", "")) return 0;
    std::uint32_t found = 0;
    waitFor(
        [&] {
          const std::string id = runCommand("xdotool search --onlyvisible --name '^Event Tester$'");
          if (!id.empty()) found = static_cast<std::uint32_t>(std::stoul(id));
          return found != 0;
        },
        10s);
    return found;
  }

  // Empties the edit box, types the number and clicks the query button, as a user would.
  void typeAndClick(std::uint32_t window, const std::string& number) {
    ASSERT_TRUE(xserver().activate(window)) << "the query window could not be activated";
    static_cast<void>(xserver().click(window, 188, 68));
    xserver().keys("ctrl+a BackSpace");
    xserver().type(number);
    static_cast<void>(xserver().click(window, 332, 67));
  }

  bool paintedIs(const std::string& expected) {
    return waitFor([&] { return readFile(paintedPath()) == expected; }, 10s);
  }

  // Types the code into the dialog that has the keyboard and saves; true once the dialog is
  // gone.
  bool saveCode(std::uint32_t dialog, const std::string& code) {
    xserver().type(code);
    xserver().keys("Return");
    return waitFor([&] { return stackingPlace(dialog) == -1; }, 10s);
  }

  kit::TemporaryFolder temporary_;
  const std::string folder_ = temporary_.path();
  StandinProcess standin_;
  ChildProcess program_;
  ChildProcess settingsProgram_;
  ChildProcess other_;
};

// A refused code opens the repair dialog over the query window. When the user has turned to
// another application meanwhile, the dialog leaves the keyboard there and asks for attention:
// what is typed goes on reaching that application, and the code field stays empty until the
// user turns to the dialog. When the query window was active, the dialog takes the keyboard
// at once.
TEST_F(QueryWindowEndToEndTest, TheRepairDialogLeavesTheKeyboardWhereTheUserWorks) {
  // The refusal comes a while after the click, time for the user to turn elsewhere.
  const std::string address = startStandin({"--delay-ms", "1500"});
  const std::uint32_t other = startOtherApplication();
  ASSERT_NE(other, 0u) << "no second application";
  for (const bool elsewhere : {true, false}) {
    SCOPED_TRACE(elsewhere ? "working in another application" : "in the query window");
    writeSettings(kWrongCode, address);
    const std::uint32_t window = startProgram();
    ASSERT_NE(window, 0u) << "no query window";
    typeAndClick(window, kNumber);
    if (elsewhere) {
      // Once the lookup is on its way, the user turns to the other application.
      ASSERT_TRUE(waitFor([&] { return connectedTo(standin_.port()); }, 10s))
          << "the click started no lookup";
      static_cast<void>(xserver().click(other, 150, 100));
      ASSERT_TRUE(waitFor([&] { return xserver().hasFocus(other); }, 5s))
          << "the click did not give the second application the keyboard";
    }
    const std::uint32_t dialog = waitForWindow(program_.pid(), 460, 270);
    ASSERT_NE(dialog, 0u) << "no repair dialog";
    EXPECT_GT(stackingPlace(dialog), stackingPlace(window)) << "the dialog is beneath";
    if (elsewhere) {
      ASSERT_TRUE(waitFor([&] { return demandsAttention(dialog); }, 5s))
          << "the dialog does not ask for attention";
      xserver().type("abc");
      xserver().keys("Return");
      EXPECT_TRUE(xserver().hasFocus(other)) << "the dialog took the keyboard";
      // The user turns to the dialog, by a click into its code field.
      static_cast<void>(xserver().click(dialog, kCodeFieldX, kCodeFieldY));
    }
    ASSERT_TRUE(waitFor([&] { return xserver().hasFocus(dialog); }, 5s))
        << "the dialog does not have the keyboard";
    EXPECT_FALSE(demandsAttention(dialog));
    // Had the keys typed elsewhere reached the code field, they would stand before the code.
    ASSERT_TRUE(saveCode(dialog, kCode)) << "the dialog did not save";
    EXPECT_EQ(readFile(settingsPath()),
              "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");
    typeAndClick(window, kNumber);
    EXPECT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());
    program_.stop();
  }
}

// The settings dialog of the menu entry is a second process, `idcard-query --settings`: it
// opens in front of the query window, which stays on top, and what it saves reaches the
// window's next click, without a restart.
TEST_F(QueryWindowEndToEndTest, TheSettingsOfASecondProcessOpenInFrontAndReachTheNextClick) {
  const std::string address = startStandin();
  // At first the settings name a service whose answers are not JSON: the heading.
  kit::TemporaryFolder otherFolder;
  StandinProcess notJson;
  ASSERT_TRUE(notJson.start(IDQ_STANDIN_PATH, otherFolder.path(), kCode, {"--not-json"}));
  writeSettings(kCode, notJson.address());
  const std::uint32_t window = startProgram();
  ASSERT_NE(window, 0u) << "no query window";
  typeAndClick(window, kNumber);
  ASSERT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());

  ASSERT_TRUE(settingsProgram_.start({IDQ_PROGRAM_PATH, "--settings"}, environment("C.UTF-8"),
                                     folder_ + "/settings.out", folder_ + "/settings.err"));
  const std::uint32_t dialog = waitForWindow(settingsProgram_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
  EXPECT_GT(stackingPlace(dialog), stackingPlace(window))
      << "the dialog opened beneath the query window";
  ASSERT_TRUE(waitFor([&] { return xserver().hasFocus(dialog); }, 5s))
      << "the dialog does not have the keyboard";
  // The code, then the address in place of the one filled in.
  xserver().type(kCode);
  xserver().keys("Tab ctrl+a");
  xserver().type(address);
  xserver().keys("Return");
  int status = -1;
  ASSERT_TRUE(settingsProgram_.waitExit(10s, status)) << "the dialog did not end";
  EXPECT_EQ(status, 0);

  typeAndClick(window, kNumber);
  EXPECT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());
}

// A right click on the result offers 复制, which puts the result's lines on the clipboard and
// leaves the X selection as it was.
TEST_F(QueryWindowEndToEndTest, ARightClickCopiesTheResultToTheClipboard) {
  writeSettings(kCode, startStandin());
  const std::uint32_t window = startProgram();
  ASSERT_NE(window, 0u) << "no query window";
  typeAndClick(window, kNumber);
  ASSERT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());
  // Served once, to the read below.
  runCommand("printf before | xclip -loops 1 -selection primary >/dev/null 2>&1");

  // The menu is one more window of the program's, not managed by the window manager.
  const auto shownWindows = [&] {
    const std::string ids =
        runCommand("xdotool search --onlyvisible --pid " + std::to_string(program_.pid()));
    return std::count(ids.begin(), ids.end(), '\n');
  };
  const auto before = shownWindows();
  runCommand("xdotool mousemove --window " + std::to_string(window) + " 188 156 click 3");
  ASSERT_TRUE(waitFor([&] { return shownWindows() > before; }, 5s)) << "no menu";
  runCommand("xdotool key Down Return");

  std::string lines = kBeijingLines;
  for (auto at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at)) {
    lines.erase(at, 1);
  }
  EXPECT_TRUE(waitFor(
      [&] { return runCommand("xclip -o -selection clipboard 2>/dev/null", 3) == lines; }, 5s))
      << runCommand("xclip -o -selection clipboard 2>&1", 3);
  EXPECT_EQ(runCommand("xclip -o -selection primary 2>/dev/null", 3), "before");
}

// A failed lookup says why on standard error, every word of it in the user's language.
TEST_F(QueryWindowEndToEndTest, AFailedLookupIsSaidInTheUsersLanguage) {
  const std::string address = startStandin();
  const struct {
    const char* language;
    const char* line;
  } rows[] = {
      {"C.UTF-8",
       "idcard-query: lookup failed: the service refused the application code (HTTP status "
       "401)\n"},
      {"zh_CN.UTF-8", "idcard-query: 查询失败：查询服务拒绝了应用代码（HTTP 状态 401）\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.language);
    writeSettings(kWrongCode, address);
    const std::uint32_t window = startProgram(row.language);
    ASSERT_NE(window, 0u) << "no query window";
    typeAndClick(window, kNumber);
    EXPECT_TRUE(
        waitFor([&] { return readFile(errorPath()).find(row.line) != std::string::npos; }, 10s))
        << readFile(errorPath());
    EXPECT_EQ(readFile(errorPath()).find(kWrongCode), std::string::npos);
    EXPECT_EQ(readFile(errorPath()).find(kNumber), std::string::npos);
    program_.stop();
  }
}

}  // namespace
}  // namespace idq::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new idq::kit::XServerEnvironment);
  return RUN_ALL_TESTS();
}
