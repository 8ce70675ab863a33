// The real program in a real X server (Xvfb with openbox), configured by a settings file and
// talking to the local stand-in service.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/XDesktop.h"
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
constexpr int kScreenWidth = kit::XDesktop::kScreenWidth;
constexpr int kScreenHeight = kit::XDesktop::kScreenHeight;

// The label's texts as the program paints them (UTF-8).
const std::string kHeading = kit::kHeadingUtf8;
// What the stand-in's answer for 110101199003071234 paints.
const std::string kBeijingLines = kit::shownUtf8(kit::beijingAnswer("110101199003071234"));

// The one connection that gives the tests' input, as a user would (XTest).
kit::XWatch& input() {
  static kit::XWatch watch;
  return watch;
}

// One Xvfb with openbox for the whole run.
class XServer : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(desktop_.start()) << desktop_.problem();
    ASSERT_TRUE(input().open()) << "no Damage or XTest";
  }
  void TearDown() override { desktop_.stop(); }

 private:
  kit::XDesktop desktop_;
};

struct Geometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

int numberAfter(const std::string& text, const std::string& label) {
  const auto at = text.find(label);
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + label.size());
}

// Outer geometry, frame included.
Geometry outerGeometry(const std::string& window) {
  const std::string info = runCommand("xwininfo -id " + window);
  const std::string extents = runCommand("xprop -id " + window + " _NET_FRAME_EXTENTS");
  int left = 0, right = 0, top = 0, bottom = 0;
  const auto equals = extents.find('=');
  if (equals != std::string::npos) {
    std::sscanf(extents.c_str() + equals + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
  }
  return {numberAfter(info, "Absolute upper-left X:") - left,
          numberAfter(info, "Absolute upper-left Y:") - top,
          numberAfter(info, "Width:") + left + right, numberAfter(info, "Height:") + top + bottom};
}

std::uint32_t idOf(const std::string& window) {
  return static_cast<std::uint32_t>(std::stoul(window));
}

std::vector<std::string> named(const std::vector<std::uint32_t>& ids) {
  std::vector<std::string> windows;
  for (const std::uint32_t id : ids) windows.push_back(std::to_string(id));
  return windows;
}

std::vector<std::string> visibleWindows(pid_t pid) { return named(input().windowsOf(pid)); }

// The one visible window of the program with this outer size once it shows, or empty.
std::string waitForWindow(pid_t pid, int width, int height) {
  std::string found;
  waitFor(
      [&] {
        for (const std::string& window : visibleWindows(pid)) {
          const Geometry outer = outerGeometry(window);
          if (outer.width == width && outer.height == height) {
            found = window;
            return true;
          }
        }
        return false;
      },
      10s);
  return found;
}

// The first visible window of the program once one shows, or empty.
std::string waitForAnyWindow(pid_t pid) {
  std::string found;
  waitFor(
      [&] {
        for (const std::string& window : visibleWindows(pid)) found = window;
        return !found.empty();
      },
      10s);
  return found;
}

std::string property(const std::string& window, const std::string& name) {
  return runCommand("xprop -id " + window + " " + name);
}

// Activates the window and, once it is active, gives it the keys (chords as XWatch::keys takes
// them).
void pressKey(const std::string& window, const std::string& keys) {
  input().activate(idOf(window));
  std::this_thread::sleep_for(200ms);
  input().keys(keys);
}

// Activates the window and, once it is active, types the text where its focus is.
void typeInto(const std::string& window, const std::string& text) {
  input().activate(idOf(window));
  std::this_thread::sleep_for(200ms);
  input().type(text);
}

// True while a TCP connection to the loopback port stands, as the kernel lists it: the
// program's lookup is then on its way, or held by the service.
bool connectedTo(int port) {
  char wanted[8];
  std::snprintf(wanted, sizeof wanted, ":%04X", port);
  std::istringstream lines(readFile("/proc/net/tcp"));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const bool toPort = remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0;
    if (toPort && state == "01") return true;
  }
  return false;
}

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder_.empty());
    std::filesystem::create_directories(folder_ + "/config/idcard-query");
    std::filesystem::create_directories(folder_ + "/runtime");
    chmod((folder_ + "/runtime").c_str(), 0700);
  }
  void TearDown() override {
    program_.stop();
    standin_.stop();
  }

  std::string settingsPath() const { return folder_ + "/config/idcard-query/settings.ini"; }
  std::string paintedPath() const { return folder_ + "/painted.txt"; }

  // Starts the stand-in with the given switches; gives its base address.
  std::string startStandin(const std::vector<std::string>& switches = {}) {
    EXPECT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_, kCode, switches))
        << "the stand-in did not report its port";
    return standin_.address();
  }

  void writeSettings(const std::string& content) {
    ASSERT_FALSE(kit::writeSettingsText(folder_ + "/config", content).empty());
  }
  void writeSettings(const std::string& code, const std::string& address) {
    ASSERT_FALSE(kit::writeSettingsFile(folder_ + "/config", code, address).empty());
  }

  // `extra` adds to or overrides the program's environment.
  void startProgram(const std::map<std::string, std::string>& extra = {}) {
    // English messages unless a test asks for another language.
    std::map<std::string, std::string> environment = {{"XDG_CONFIG_HOME", folder_ + "/config"},
                                                      {"XDG_RUNTIME_DIR", folder_ + "/runtime"},
                                                      {"IDQ_PAINTED_TEXT_FILE", paintedPath()},
                                                      {"LANG", "C.UTF-8"},
                                                      {"LC_ALL", ""},
                                                      {"LC_MESSAGES", ""}};
    for (const auto& [name, value] : extra) environment[name] = value;
    ASSERT_TRUE(program_.start({IDQ_PROGRAM_PATH}, environment, folder_ + "/program.out",
                               folder_ + "/program.err"));
  }

  // Starts stand-in and program; gives the query window.
  std::string startConfigured(const std::vector<std::string>& switches = {},
                              const std::map<std::string, std::string>& extra = {}) {
    const std::string address = startStandin(switches);
    writeSettings(kCode, address);
    startProgram(extra);
    const std::string window = waitForWindow(program_.pid(), 380, 250);
    EXPECT_FALSE(window.empty()) << "no query window";
    // The label paints once the window is up.
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s));
    return window;
  }

  // Types into the edit box and clicks the query button, as a user would.
  void typeAndClick(const std::string& window, const std::string& number) {
    input().activate(idOf(window));
    static_cast<void>(input().click(idOf(window), 188, 68));
    std::this_thread::sleep_for(200ms);
    input().type(number);
    input().pointTo(idOf(window), 332, 67);
    std::this_thread::sleep_for(200ms);
    static_cast<void>(input().click(idOf(window), 332, 67));
  }

  // Empties the edit box, as a user selecting all and deleting would.
  void clearCardNumber(const std::string& window) {
    input().activate(idOf(window));
    static_cast<void>(input().click(idOf(window), 188, 68));
    input().keys("ctrl+a BackSpace");
  }

  // Starts stand-in and program as startConfigured does, watched, and types the number into
  // the edit box with XTest; gives the query window, or 0.
  std::uint32_t startWatchedAndTypeNumber(kit::XWatch& watch,
                                          const std::vector<std::string>& switches) {
    const std::string address = startStandin(switches);
    writeSettings(kCode, address);
    startProgram();
    const auto start = kit::Clock::now();
    const auto managed = watch.nextWindow(start + 10s);
    if (!managed) return 0;
    const std::uint32_t window = managed->id;
    if (!watch.drawnAt(window, {0, 0, 380, 250}, start, start + 10s)) return 0;
    if (!waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s)) return 0;
    // The window moves once more when the frame is known; the input goes where it then is.
    watch.settle(300ms, kit::Clock::now() + 5s);
    static_cast<void>(watch.click(window, 188, 68));
    watch.type("110101199003071234");
    watch.settle(200ms, kit::Clock::now() + 2s);
    return window;
  }

  bool paintedIs(const std::string& expected) {
    return waitFor([&] { return readFile(paintedPath()) == expected; }, 10s);
  }

  kit::TemporaryFolder temporary_;
  const std::string folder_ = temporary_.path();
  StandinProcess standin_;
  ChildProcess program_;
};

TEST_F(DesktopTest, QueryWindowIsFixedCentredOnTopWithBlankTitle) {
  // As on a Plasma Wayland session with XWayland: the program runs on X11, where all this
  // works, though Qt itself would pick Wayland there.
  const std::string window = startConfigured({}, {{"WAYLAND_DISPLAY", "idq-no-such-wayland"},
                                                  {"XDG_SESSION_TYPE", "wayland"},
                                                  {"XDG_CURRENT_DESKTOP", "KDE"}});
  ASSERT_FALSE(window.empty());
  // The window settles its position once the window manager has reported the frame.
  const auto centred = [&] {
    const Geometry g = outerGeometry(window);
    return g.x == (kScreenWidth - 380) / 2 && g.y == (kScreenHeight - 250) / 2;
  };
  static_cast<void>(waitFor(centred, 5s));
  const Geometry outer = outerGeometry(window);
  EXPECT_EQ(outer.width, 380);
  EXPECT_EQ(outer.height, 250);
  EXPECT_EQ(outer.x, (kScreenWidth - 380) / 2);
  EXPECT_EQ(outer.y, (kScreenHeight - 250) / 2);

  // One space: openbox shows what it shows in the title bar as _NET_WM_VISIBLE_NAME, and an
  // empty name would show as "Unnamed Window".
  EXPECT_EQ(property(window, "_NET_WM_NAME"), "_NET_WM_NAME(UTF8_STRING) = \" \"\n");
  EXPECT_EQ(property(window, "_NET_WM_VISIBLE_NAME"),
            "_NET_WM_VISIBLE_NAME(UTF8_STRING) = \" \"\n");
  const std::string actions = property(window, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_EQ(actions.find("MAXIMIZE"), std::string::npos) << actions;
  EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
  EXPECT_NE(actions.find("_NET_WM_ACTION_CLOSE"), std::string::npos) << actions;
  EXPECT_NE(property(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE"), std::string::npos);
  // The window asks for no maximise button and no maximise function (Motif hints: flags,
  // functions, decorations).
  unsigned flags = 0, functions = 0, decorations = 0;
  const std::string motif = property(window, "_MOTIF_WM_HINTS");
  ASSERT_EQ(std::sscanf(motif.c_str() + motif.find('=') + 1, " %x, %x, %x", &flags, &functions,
                        &decorations),
            3)
      << motif;
  EXPECT_EQ(functions & 0x10u, 0u) << motif;    // MWM_FUNC_MAXIMIZE
  EXPECT_EQ(decorations & 0x40u, 0u) << motif;  // MWM_DECOR_MAXIMIZE
  EXPECT_NE(decorations & 0x20u, 0u) << motif;  // MWM_DECOR_MINIMIZE

  // A resize request does not change it.
  input().requestSize(idOf(window), 600, 500);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(outerGeometry(window).width, 380);
  EXPECT_EQ(outerGeometry(window).height, 250);

  // Another window, overlapping and activated, still stays below it.
  ChildProcess other;
  ASSERT_TRUE(other.start({"xmessage", "-geometry", "700x500+300+150", "covering"}, {}, "", ""));
  std::string otherWindow;
  ASSERT_TRUE(waitFor(
      [&] {
        // xmessage sets no _NET_WM_PID; its class finds it.
        const std::vector<std::string> ids = named(input().windowsOfClass("Xmessage"));
        if (ids.empty()) return false;
        otherWindow = ids.front();
        return true;
      },
      10s));
  input().activate(idOf(otherWindow));
  char ours[32], theirs[32];
  std::snprintf(ours, sizeof ours, "0x%lx", std::stoul(window));
  std::snprintf(theirs, sizeof theirs, "0x%lx", std::stoul(otherWindow));
  // The window manager restacks once it has taken the activation.
  std::string stacking;
  static_cast<void>(waitFor(
      [&] {
        stacking = runCommand("xprop -root _NET_CLIENT_LIST_STACKING");
        const auto at = stacking.find(theirs);
        return at != std::string::npos && stacking.find(ours) != std::string::npos &&
               stacking.find(ours) > at;
      },
      5s));
  ASSERT_NE(stacking.find(ours), std::string::npos) << stacking;
  ASSERT_NE(stacking.find(theirs), std::string::npos) << stacking;
  EXPECT_GT(stacking.find(ours), stacking.find(theirs)) << "bottom to top: " << stacking;
  other.stop();

  pressKey(window, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status)) << "Esc did not end the program";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(folder_ + "/program.err").find("Wayland"), std::string::npos)
      << "no Wayland note on X11";
}

TEST_F(DesktopTest, TypingANumberAndClickingShowsTheFourLines) {
  const std::string window = startConfigured();
  ASSERT_FALSE(window.empty());
  EXPECT_EQ(readFile(paintedPath()), "");
  typeAndClick(window, "110101199003071234");
  EXPECT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());

  // A second lookup replaces the first; a number failing the digit groups shows the heading.
  clearCardNumber(window);
  typeAndClick(window, "440304198812120022");
  EXPECT_TRUE(paintedIs(kit::shownUtf8(kit::shenzhenAnswer("440304198812120022"))))
      << readFile(paintedPath());
  clearCardNumber(window);
  typeAndClick(window, "101010199003071234");
  EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
}

TEST_F(DesktopTest, EmptyAnswerSwapsToTheNoticeAndBack) {
  const std::string window = startConfigured({"--empty-body"});
  ASSERT_FALSE(window.empty());
  struct Closer {
    const char* name;
    const char* key;
  };
  // Esc, and the window manager's close (Alt+F4 in openbox), as the close button does it.
  for (const Closer closer :
       {Closer{"escape", "Escape"}, Closer{"window manager close", "alt+F4"}}) {
    SCOPED_TRACE(closer.name);
    clearCardNumber(window);
    typeAndClick(window, "110101199003071234");
    const std::string notice = waitForWindow(program_.pid(), 203, 414);
    ASSERT_FALSE(notice.empty()) << "no notice";
    // The window settles its position once the window manager has reported the frame.
    const auto centred = [&] {
      const Geometry g = outerGeometry(notice);
      return g.x == (kScreenWidth - 203) / 2 && g.y == (kScreenHeight - 414) / 2;
    };
    static_cast<void>(waitFor(centred, 5s));
    const Geometry outer = outerGeometry(notice);
    EXPECT_EQ(outer.x, (kScreenWidth - 203) / 2);
    EXPECT_EQ(outer.y, (kScreenHeight - 414) / 2);
    EXPECT_EQ(property(notice, "_NET_WM_VISIBLE_NAME"),
              "_NET_WM_VISIBLE_NAME(UTF8_STRING) = \" \"\n");
    EXPECT_EQ(visibleWindows(program_.pid()), std::vector<std::string>{notice})
        << "the query window must be hidden while the notice shows";

    pressKey(notice, closer.key);
    EXPECT_FALSE(waitForWindow(program_.pid(), 380, 250).empty()) << "no query window again";
    EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
    EXPECT_EQ(visibleWindows(program_.pid()), std::vector<std::string>{window});
  }
  pressKey(window, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status));
  EXPECT_EQ(status, 0);
}

// While the service takes its time, the window answers an expose with a repaint.
TEST_F(DesktopTest, ASlowAnswerLeavesTheWindowPainting) {
  kit::XWatch watch;
  ASSERT_TRUE(watch.open()) << "no Damage or XTest";
  // Longer than the test: the answer never comes while it runs.
  const std::uint32_t window = startWatchedAndTypeNumber(watch, {"--delay-ms", "60000"});
  ASSERT_NE(window, 0u);
  static_cast<void>(watch.click(window, 332, 67));
  ASSERT_TRUE(waitFor([&] { return connectedTo(standin_.port()); }, 10s)) << "no lookup";

  // The label is covered and uncovered again while the lookup waits, and it is drawn again.
  const kit::XArea label{32, 104, 312, 104};
  const auto uncovered = watch.expose(window, label);
  EXPECT_TRUE(watch.drawnAt(window, label, uncovered, uncovered + 10s))
      << "no repaint after the expose";
  EXPECT_EQ(readFile(paintedPath()), "");
  EXPECT_TRUE(program_.running());
}

// While the service takes its time, a second click starts no second lookup, then or later.
TEST_F(DesktopTest, ASecondClickDuringALookupStartsNoOther) {
  kit::XWatch watch;
  ASSERT_TRUE(watch.open()) << "no Damage or XTest";
  const std::uint32_t window =
      startWatchedAndTypeNumber(watch, {"--delay-ms", "2000", "--log-lookups"});
  ASSERT_NE(window, 0u);
  // The second click is read after the first, which starts the lookup before it returns.
  static_cast<void>(watch.click(window, 332, 67));
  static_cast<void>(watch.click(window, 332, 67));

  EXPECT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());
  // A click held back until the answer came would start a lookup now, which would take this
  // one's input; this one shows the heading.
  clearCardNumber(std::to_string(window));
  typeAndClick(std::to_string(window), "101010199003071234");
  EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
  // The stand-in notes a lookup once it has sent the answer.
  const std::string noted = folder_ + "/standin.out";
  const std::string twoLookups = "port " + std::to_string(standin_.port()) + "\nlookup\nlookup\n";
  EXPECT_TRUE(waitFor([&] { return readFile(noted) == twoLookups; }, 10s))
      << readFile(noted) << "two clicks and a later one, two lookups";
}

// Closing the window during a lookup, in each way a user can, ends the program at once: the
// lookup is given up and nothing more is shown.
TEST_F(DesktopTest, ClosingDuringALookupEndsTheProgramShowingNothingMore) {
  kit::XWatch watch;
  ASSERT_TRUE(watch.open()) << "no Damage or XTest";
  const struct {
    const char* name;
    std::function<void(const std::string& window)> close;
    int status;
  } rows[] = {
      {"escape", [](const std::string& window) { pressKey(window, "Escape"); }, 0},
      {"close button", [&](const std::string& window) { watch.requestClose(std::stoul(window)); },
       0},
      // The window manager's close key (openbox's Alt+F4).
      {"alt+F4", [](const std::string& window) { pressKey(window, "alt+F4"); }, 0},
      {"SIGTERM", [this](const std::string&) { kill(program_.pid(), SIGTERM); }, 128 + SIGTERM},
  };
  // Longer than the test: only the close can end the lookup.
  const std::string address = startStandin({"--delay-ms", "60000"});
  writeSettings(kCode, address);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(paintedPath());
    startProgram();
    const std::string queryWindow = waitForWindow(program_.pid(), 380, 250);
    ASSERT_FALSE(queryWindow.empty()) << "no query window";
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s));
    typeAndClick(queryWindow, "110101199003071234");
    ASSERT_TRUE(waitFor([&] { return connectedTo(standin_.port()); }, 10s)) << "no lookup";

    row.close(queryWindow);
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status)) << "the close did not end the program";
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(readFile(paintedPath()), "") << "something was shown after the close";
    EXPECT_EQ(readFile(folder_ + "/program.err").find("lookup failed"), std::string::npos)
        << readFile(folder_ + "/program.err");
    // The stand-in's side of the given-up lookup goes too.
    EXPECT_TRUE(waitFor([&] { return !connectedTo(standin_.port()); }, 10s));
  }
}

TEST_F(DesktopTest, AnswerThatIsNotJsonShowsTheHeading) {
  const std::string window = startConfigured({"--not-json"});
  ASSERT_FALSE(window.empty());
  typeAndClick(window, "110101199003071234");
  EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
  EXPECT_EQ(visibleWindows(program_.pid()), std::vector<std::string>{window});
}

TEST_F(DesktopTest, BadSettingsFileExitsWithStatusTwoAndItsMessage) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // none: a directory where the file belongs
    const char* language;
    const char* expected;
  };
  const std::string code = kCode;
  const std::string emptyCode = "[service]\nappCode =\nbaseAddress = https://api.example.com\n";
  const Case cases[] = {
      {"empty code", emptyCode, "C.UTF-8", "key appCode in [service] is missing or empty"},
      {"empty code, in Chinese", emptyCode, "zh_CN.UTF-8", "[service] 段中的键 appCode 缺失或为空"},
      {"plain http to a remote host",
       "[service]\nappCode = " + code + "\nbaseAddress = http://api.example.com\n", "C",
       "baseAddress"},
      {"a loopback host after user info",
       "[service]\nappCode = " + code + "\nbaseAddress = http://192.0.2.1:x@127.0.0.1\n",
       "en_GB.UTF-8", "must not hold a user name"},
      {"a directory", std::nullopt, "C.UTF-8", "is a directory"},
      {"a directory, in Chinese", std::nullopt, "zh_TW.UTF-8", "是一个目录"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(settingsPath());
    std::filesystem::remove(paintedPath());
    if (c.content) {
      writeSettings(*c.content);
    } else {
      std::filesystem::create_directory(settingsPath());
    }
    startProgram({{"LANG", c.language}});
    // The message box shows; the query window never does.
    const std::string box = waitForAnyWindow(program_.pid());
    ASSERT_FALSE(box.empty()) << "no message";
    EXPECT_NE(outerGeometry(box).width, 380);
    const std::string message = readFile(folder_ + "/program.err");
    EXPECT_NE(message.find(settingsPath()), std::string::npos) << message;
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    EXPECT_EQ(message.find(code), std::string::npos) << "the code must never show";
    pressKey(box, "Return");
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status)) << "the program did not end";
    EXPECT_EQ(status, 2);
    EXPECT_FALSE(std::filesystem::exists(paintedPath()));
  }
}

// Without a display to open, the program says so in one line of the user's language, where Qt
// alone would abort.
TEST_F(DesktopTest, WithNoDisplayItSaysSoAndExitsWithStatusOne) {
  writeSettings(kCode, "http://127.0.0.1:9");
  const std::string english =
      "idcard-query: no display could be opened: neither an X server (DISPLAY) nor a Wayland "
      "compositor (WAYLAND_DISPLAY) could be reached\n";
  const std::string chinese =
      "idcard-query: 无法打开显示：X 服务器（DISPLAY）和 Wayland "
      "合成器（WAYLAND_DISPLAY）都无法连接\n";
  // An empty variable is an unset one to the program and to Qt.
  const struct {
    const char* name;
    std::map<std::string, std::string> environment;
    const std::string& said;
  } rows[] = {
      {"neither", {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, english},
      {"neither, in Chinese",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"LANG", "zh_CN.UTF-8"}},
       chinese},
      {"an X display nobody serves", {{"DISPLAY", ":7919"}, {"WAYLAND_DISPLAY", ""}}, english},
      {"a Wayland socket nobody serves",
       {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", "idq-no-such-wayland"}},
       english},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::map<std::string, std::string> environment = row.environment;
    environment["QT_QPA_PLATFORM"] = "";
    startProgram(environment);
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status)) << "the program did not end";
    EXPECT_EQ(status, 1);
    EXPECT_EQ(readFile(folder_ + "/program.err"), row.said);
  }
}

// A first start: no settings file, so the dialog asks for the two values, saves them privately,
// and the query window comes up with them.
TEST_F(DesktopTest, AFirstStartAsksForTheSettingsAndSavesThemPrivately) {
  const std::string address = startStandin();
  const std::string folder = folder_ + "/config/idcard-query";
  std::filesystem::remove_all(folder);
  startProgram();
  const std::string dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  // The focus starts in the code field; Tab moves to the address; Return saves.
  typeInto(dialog, kCode);
  input().activate(idOf(dialog));
  input().keys("Tab");
  std::this_thread::sleep_for(100ms);
  input().type(address);
  pressKey(dialog, "Return");
  const std::string window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_FALSE(window.empty()) << "no query window after saving";

  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(settingsPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(settingsPath()),
            "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");

  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s));
  typeAndClick(window, "110101199003071234");
  EXPECT_TRUE(waitFor(
      [&] { return readFile(paintedPath()).find("110101199003071234") != std::string::npos; }, 10s))
      << readFile(paintedPath());
}

TEST_F(DesktopTest, CancellingTheFirstStartWritesNothingAndEndsWithStatusTwo) {
  std::filesystem::remove_all(folder_ + "/config/idcard-query");
  startProgram();
  const std::string dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  pressKey(dialog, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status));
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/config/idcard-query"));
}

TEST_F(DesktopTest, AFailedLookupSaysWhyOnStandardError) {
  const std::string address = startStandin();
  // The stand-in refuses any other code with status 401.
  const std::string wrongCode = "00000000000000000000000000000000";
  writeSettings(wrongCode, address);
  startProgram();
  const std::string window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_FALSE(window.empty());
  typeAndClick(window, "110101199003071234");
  const std::string line = "idcard-query: lookup failed: HTTP status 401\n";
  EXPECT_TRUE(waitFor(
      [&] { return readFile(folder_ + "/program.err").find(line) != std::string::npos; }, 10s))
      << readFile(folder_ + "/program.err");
  const std::string said = readFile(folder_ + "/program.err");
  EXPECT_EQ(said.find(wrongCode), std::string::npos);
  EXPECT_EQ(said.find("110101199003071234"), std::string::npos);
}

// The process holds the code: a crash leaves no core file, even where the limits allow one.
TEST_F(DesktopTest, ACrashLeavesNoCoreFile) {
  const std::string pattern = readFile("/proc/sys/kernel/core_pattern");
  if (pattern.empty() || pattern[0] == '|' || pattern[0] == '/') {
    GTEST_SKIP() << "core files do not go to the working folder here: " << pattern;
  }
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &previous), 0);
  const rlimit unlimited{previous.rlim_max, previous.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &unlimited), 0);
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_);
  const std::string window = startConfigured();
  std::filesystem::current_path(before);
  setrlimit(RLIMIT_CORE, &previous);
  ASSERT_FALSE(window.empty());

  kill(program_.pid(), SIGSEGV);
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status));
  // A sanitizer build turns the signal into an abort of its own.
  EXPECT_GT(status, 128);
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_NE(entry.path().filename().string().rfind("core", 0), 0u) << entry.path();
  }
}

// Without its lookup module the program could only ever show the notice: it says so instead.
TEST_F(DesktopTest, AMissingOrBrokenLookupModuleEndsTheProgramWithStatusTwo) {
  const std::string address = startStandin();
  writeSettings(kCode, address);
  // A copy of the program in a folder of its own, where the module is looked for.
  const std::string bin = folder_ + "/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(IDQ_PROGRAM_PATH, bin + "/idcard-query");
  const struct {
    const char* name;
    const char* module;  // nullptr: none
    const char* said;
  } rows[] = {
      {"missing", nullptr, "idq-fetch.so is missing"},
      {"not a module", "not a shared object", "the lookup module cannot be loaded"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(bin + "/idq-fetch.so");
    if (row.module != nullptr) std::ofstream(bin + "/idq-fetch.so") << row.module;
    ASSERT_TRUE(program_.start(
        {bin + "/idcard-query"},
        {{"XDG_CONFIG_HOME", folder_ + "/config"}, {"XDG_RUNTIME_DIR", folder_ + "/runtime"}},
        folder_ + "/program.out", folder_ + "/program.err"));
    EXPECT_TRUE(waitFor(
        [&] { return readFile(folder_ + "/program.err").find(row.said) != std::string::npos; },
        10s))
        << readFile(folder_ + "/program.err");
    // The message box is a dialog; the query window, which may show beside it and may not
    // have its frame yet, is not.
    std::string box;
    waitFor(
        [&] {
          for (const std::string& window : visibleWindows(program_.pid())) {
            if (property(window, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG") !=
                std::string::npos) {
              box = window;
            }
          }
          return !box.empty();
        },
        10s);
    ASSERT_FALSE(box.empty()) << "no message";
    pressKey(box, "Return");
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status)) << "the program did not end";
    EXPECT_EQ(status, 2);
  }
}

// The code field, where the settings dialog lays it out, for the mouse.
constexpr int kCodeFieldX = 200;
constexpr int kCodeFieldY = 88;

// A wrong code: the label shows the heading and the settings dialog opens over the query window
// with the address in use. A corrected code saved there is used by the next click, without a
// restart; the file is rewritten privately.
TEST_F(DesktopTest, ARefusedCodeOpensTheSettingsAndTheSavedCodeIsUsedAtOnce) {
  const std::string address = startStandin();
  // The stand-in refuses any other code with status 401.
  writeSettings("00000000000000000000000000000000", address);
  startProgram();
  const std::string window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s));
  typeAndClick(window, "110101199003071234");
  EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
  const std::string dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  EXPECT_NE(property(dialog, "WM_TRANSIENT_FOR").find(runCommand("printf 0x%x " + window)),
            std::string::npos)
      << "the dialog is not over the query window: " << property(dialog, "WM_TRANSIENT_FOR")
      << runCommand("printf 0x%x " + window);
  // The focus is in the empty code field; the address is the one in use.
  typeInto(dialog, kCode);
  pressKey(dialog, "Return");
  ASSERT_TRUE(waitFor([&] { return visibleWindows(program_.pid()).size() == 1; }, 10s));
  EXPECT_EQ(readFile(settingsPath()),
            "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");
  struct stat status {};
  ASSERT_EQ(stat(settingsPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  clearCardNumber(window);
  typeAndClick(window, "110101199003071234");
  EXPECT_TRUE(paintedIs(kBeijingLines)) << readFile(paintedPath());
}

TEST_F(DesktopTest, CancellingTheSettingsAfterARefusedCodeLeavesTheFileAsItWas) {
  const std::string address = startStandin();
  writeSettings(
      "[service]\r\n; wrong\r\nappCode=\"00000000000000000000000000000000\"\r\n"
      "baseAddress = " +
      address + "\r\n");
  const std::string before = readFile(settingsPath());
  startProgram();
  const std::string window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_FALSE(window.empty());
  ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s));
  for (const char* key : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(key);
    clearCardNumber(window);
    typeAndClick(window, "110101199003071234");
    EXPECT_TRUE(paintedIs(kHeading)) << readFile(paintedPath());
    const std::string dialog = waitForWindow(program_.pid(), 460, 270);
    ASSERT_FALSE(dialog.empty()) << "no settings dialog";
    typeInto(dialog, "abc");
    pressKey(dialog, key);
    ASSERT_TRUE(waitFor([&] { return visibleWindows(program_.pid()).size() == 1; }, 10s));
    EXPECT_EQ(readFile(settingsPath()), before);
    const std::filesystem::directory_iterator entries(folder_ + "/config/idcard-query");
    EXPECT_EQ(std::distance(begin(entries), end(entries)), 1) << "something else was written";
  }
}

// With the code shown, selecting it with the mouse does not make it the X PRIMARY selection,
// which any X client can read; an explicit copy still copies it.
TEST_F(DesktopTest, TheCodeLeavesTheSettingsDialogOnlyByAnExplicitCopy) {
  std::filesystem::remove_all(folder_ + "/config/idcard-query");
  startProgram();
  const std::string dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  typeInto(dialog, kCode);
  pressKey(dialog, "alt+s");
  std::this_thread::sleep_for(300ms);
  const auto primary = [] { return runCommand("xclip -o -selection primary 2>/dev/null", 3); };
  const std::uint32_t id = idOf(dialog);
  const struct {
    const char* name;
    std::function<void()> select;
  } rows[] = {
      {"double click",
       [&] {
         static_cast<void>(input().click(id, kCodeFieldX, kCodeFieldY));
         std::this_thread::sleep_for(80ms);
         static_cast<void>(input().click(id, kCodeFieldX, kCodeFieldY));
       }},
      {"drag",
       [&] {
         input().pointTo(id, 125, kCodeFieldY);
         input().pressButton();
         input().pointTo(id, 450, kCodeFieldY);
         std::this_thread::sleep_for(200ms);
         input().releaseButton();
       }},
      {"select all", [&] { input().keys("ctrl+a"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    input().activate(id);
    row.select();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(primary().find(kCode), std::string::npos) << "the code is the X selection";
  }
  pressKey(dialog, "alt+s");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(primary().find(kCode), std::string::npos) << "the code is the X selection";
  pressKey(dialog, "alt+s");
  std::this_thread::sleep_for(300ms);
  pressKey(dialog, "alt+c");
  std::this_thread::sleep_for(200ms);
  input().keys("ctrl+a");
  std::this_thread::sleep_for(100ms);
  input().keys("ctrl+c");
  EXPECT_TRUE(waitFor(
      [&] { return runCommand("xclip -o -selection clipboard 2>/dev/null", 3) == kCode; }, 5s))
      << "an explicit copy does not copy: " << runCommand("xclip -o -selection clipboard 2>&1", 3);
}

// --settings opens the same dialog for the existing file: its address, the code typed again.
TEST_F(DesktopTest, TheSettingsOptionChangesTheExistingFile) {
  const std::string address = startStandin();
  writeSettings("00000000000000000000000000000000", address);
  const std::string before = readFile(settingsPath());
  const auto start = [&] {
    return program_.start({IDQ_PROGRAM_PATH, "--settings"},
                          {{"XDG_CONFIG_HOME", folder_ + "/config"},
                           {"XDG_RUNTIME_DIR", folder_ + "/runtime"},
                           {"LANG", "C.UTF-8"}},
                          folder_ + "/program.out", folder_ + "/program.err");
  };
  ASSERT_TRUE(start());
  std::string dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  pressKey(dialog, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(readFile(settingsPath()), before);

  ASSERT_TRUE(start());
  dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_FALSE(dialog.empty()) << "no settings dialog";
  typeInto(dialog, kCode);
  pressKey(dialog, "Return");
  ASSERT_TRUE(program_.waitExit(10s, status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(settingsPath()),
            "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");
}

// --help and --version need no display: they answer on standard output and end.
TEST_F(DesktopTest, HelpAndVersionAnswerWithoutADisplay) {
  const struct {
    const char* option;
    const char* said;
  } rows[] = {{"--help", "usage: idcard-query [--settings]\n"}, {"--version", "idcard-query "}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.option);
    ASSERT_TRUE(program_.start({IDQ_PROGRAM_PATH, row.option},
                               {{"DISPLAY", ""},
                                {"WAYLAND_DISPLAY", ""},
                                {"QT_QPA_PLATFORM", ""},
                                {"XDG_CONFIG_HOME", folder_ + "/none"},
                                {"LANG", "C.UTF-8"}},
                               folder_ + "/program.out", folder_ + "/program.err"));
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status));
    EXPECT_EQ(status, 0) << readFile(folder_ + "/program.err");
    EXPECT_EQ(readFile(folder_ + "/program.out").rfind(row.said, 0), 0u)
        << readFile(folder_ + "/program.out");
    EXPECT_EQ(readFile(folder_ + "/program.err"), "");
  }
}

}  // namespace
}  // namespace idq::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new idq::e2e::XServer);
  return RUN_ALL_TESTS();
}
