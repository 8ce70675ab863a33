// The real program in a real X server (Xvfb with openbox), configured by a settings file and
// talking to the local stand-in service. Every question to the X server and every input goes
// through the kit's XWatch, and every wait is for a condition, failing the test when it gives up.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/ShownTexts.h"
#include "tests/kit/StandinProcess.h"
#include "tests/kit/TcpConnections.h"
#include "tests/kit/TemporaryFolder.h"
#include "tests/kit/WaitOrFail.h"
#include "tests/kit/XDesktop.h"
#include "tests/kit/XServerEnvironment.h"
#include "tests/kit/XWatch.h"

namespace idq::e2e {
namespace {

using namespace std::chrono_literals;
using kit::ChildProcess;
using kit::readFile;
using kit::StandinProcess;
using kit::waitFor;
using Window = std::uint32_t;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
constexpr int kScreenWidth = kit::XDesktop::kScreenWidth;
constexpr int kScreenHeight = kit::XDesktop::kScreenHeight;

// The label's texts as the program paints them (UTF-8).
const std::string kHeading = kit::kHeadingUtf8;
// What the stand-in's answer for 110101199003071234 paints.
const std::string kBeijingLines = kit::shownUtf8(kit::beijingAnswer("110101199003071234"));

using kit::xserver;

// Outer area, frame included, on the screen.
kit::XArea outer(Window window) { return xserver().outerArea(window); }

std::string describe(const kit::XArea& area) {
  return std::to_string(area.width) + "x" + std::to_string(area.height) + " at " +
         std::to_string(area.x) + "," + std::to_string(area.y);
}

std::vector<Window> visibleWindows(pid_t pid) { return xserver().windowsOf(pid); }

// The program's visible windows and their outer areas, for a failure message.
std::string shownWindows(pid_t pid) {
  std::string shown = "the program shows";
  const std::vector<Window> windows = visibleWindows(pid);
  if (windows.empty()) shown += " no window";
  for (const Window window : windows) {
    shown += " " + std::to_string(window) + " (" + describe(outer(window)) + ")";
  }
  return shown;
}

// The one visible window of the program with this outer size once it shows, or 0.
Window waitForWindow(pid_t pid, int width, int height) {
  Window found = 0;
  waitFor(
      [&] {
        for (const Window window : visibleWindows(pid)) {
          const kit::XArea area = outer(window);
          if (area.width == width && area.height == height) {
            found = window;
            return true;
          }
        }
        return false;
      },
      10s, "a window of " + std::to_string(width) + "x" + std::to_string(height),
      [&] { return shownWindows(pid); });
  return found;
}

// The newest visible window of the program once one shows, or 0.
Window waitForAnyWindow(pid_t pid) {
  Window found = 0;
  waitFor(
      [&] {
        const std::vector<Window> windows = visibleWindows(pid);
        if (!windows.empty()) found = windows.back();
        return found != 0;
      },
      10s, "a window of the program");
  return found;
}

// Waits until the window manager has put the window, outer size `width` by `height`, in the
// middle of the screen, as the program asks once it knows the frame.
bool waitForCentred(Window window, int width, int height) {
  const kit::XArea centred{(kScreenWidth - width) / 2, (kScreenHeight - height) / 2, width, height};
  return waitFor(
      [&] {
        const kit::XArea area = outer(window);
        return area.x == centred.x && area.y == centred.y && area.width == width &&
               area.height == height;
      },
      5s, "the window to be centred, " + describe(centred),
      [&] { return "it is " + describe(outer(window)); });
}

// Asks the window manager to activate the window and waits until keys given go to it.
bool focus(Window window) {
  xserver().requestActivation(window);
  return waitFor([&] { return xserver().hasFocus(window); }, 5s,
                 "window " + std::to_string(window) + " to be active with the keyboard focus");
}

// Waits until the program has handled all input given so far: it answers an expose of a
// corner of the window only after what came before it, and draws the corner again.
void waitUntilHandled(Window window) {
  const kit::XArea corner{0, 0, 8, 8};
  const kit::Clock::time_point uncovered = xserver().expose(window, corner);
  waitFor(
      [&] { return xserver().drawnAt(window, corner, uncovered, kit::Clock::now()).has_value(); },
      10s, "the program to draw an exposed corner again, after the input given before");
}

// Waits until the program has been given the button's release: input given from then on
// reaches it after the click.
bool waitForRelease() {
  return waitFor([] { return xserver().buttonsUp(); }, 5s,
                 "the window manager to pass the click on and the button to be up");
}

// Clicks the window's point and waits until the program has the click.
void click(Window window, int x, int y) {
  static_cast<void>(xserver().click(window, x, y));
  waitForRelease();
}

// Gives the window, once it is active, the keys (chords as XWatch::keys takes them).
void pressKey(Window window, const std::string& keys) {
  if (focus(window)) xserver().keys(keys);
}

// Types the text, once the window is active, where its focus is.
void typeInto(Window window, const std::string& text) {
  if (focus(window)) xserver().type(text);
}

// Whether `names` holds a name that contains `part`.
bool anyContains(const std::vector<std::string>& names, const std::string& part) {
  return std::any_of(names.begin(), names.end(),
                     [&](const std::string& name) { return name.find(part) != std::string::npos; });
}

std::string joined(const std::vector<std::string>& names) {
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  return all;
}

using kit::connectedTo;

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  std::string programErr() const { return readFile(folder_ + "/program.err"); }

  // Starts the stand-in with the given switches; gives its base address.
  std::string startStandin(const std::vector<std::string>& switches = {}) {
    EXPECT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_, kCode, switches))
        << "the stand-in did not report its port within 10 s";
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

  // The label paints once the window is up.
  bool waitForFirstPainting() {
    return waitFor([&] { return std::filesystem::exists(paintedPath()); }, 10s,
                   "the label's first painting", [&] { return programErr(); });
  }

  // Starts stand-in and program; gives the query window once its label has painted, or 0.
  Window startConfigured(const std::vector<std::string>& switches = {},
                         const std::map<std::string, std::string>& extra = {}) {
    const std::string address = startStandin(switches);
    writeSettings(kCode, address);
    startProgram(extra);
    const Window window = waitForWindow(program_.pid(), 380, 250);
    if (window == 0 || !waitForFirstPainting()) return 0;
    return window;
  }

  // Types into the edit box and clicks the query button, as a user would.
  void typeAndClick(Window window, const std::string& number) {
    if (!focus(window)) return;
    click(window, 188, 68);
    xserver().type(number);
    click(window, 332, 67);
  }

  // Empties the edit box, as a user selecting all and deleting would.
  void clearCardNumber(Window window) {
    if (!focus(window)) return;
    click(window, 188, 68);
    xserver().keys("ctrl+a BackSpace");
  }

  // Starts stand-in and program as startConfigured does, watched, and types the number into
  // the edit box with XTest; gives the query window, or 0.
  Window startWatchedAndTypeNumber(kit::XWatch& watch, const std::vector<std::string>& switches) {
    const std::string address = startStandin(switches);
    writeSettings(kCode, address);
    startProgram();
    const auto start = kit::Clock::now();
    std::optional<kit::ManagedWindow> managed;
    if (!waitFor([&] { return (managed = watch.nextWindow(kit::Clock::now())).has_value(); }, 10s,
                 "the query window to be mapped")) {
      return 0;
    }
    const Window window = managed->id;
    if (!waitFor(
            [&] {
              return watch.drawnAt(window, {0, 0, 380, 250}, start, kit::Clock::now()).has_value();
            },
            10s, "the query window's first drawing") ||
        !waitForFirstPainting() || !waitForCentred(window, 380, 250) || !focus(window)) {
      return 0;
    }
    // The window has moved to the middle once the frame was known: the input goes there.
    static_cast<void>(watch.click(window, 188, 68));
    if (!waitForRelease()) return 0;
    watch.type("110101199003071234");
    waitUntilHandled(window);
    return window;
  }

  // Waits until the label paints `expected`, failing the test with what it paints instead.
  void expectPainted(const std::string& expected) {
    waitFor([&] { return readFile(paintedPath()) == expected; }, 10s,
            "the label to paint \"" + expected + "\"",
            [&] { return "it paints \"" + readFile(paintedPath()) + "\""; });
  }

  kit::TemporaryFolder temporary_;
  const std::string folder_ = temporary_.path();
  StandinProcess standin_;
  ChildProcess program_;
};

TEST_F(DesktopTest, QueryWindowIsFixedCentredOnTopWithBlankTitle) {
  // As on a Plasma Wayland session with XWayland: the program runs on X11, where all this
  // works, though Qt itself would pick Wayland there.
  const Window window = startConfigured({}, {{"WAYLAND_DISPLAY", "idq-no-such-wayland"},
                                             {"XDG_SESSION_TYPE", "wayland"},
                                             {"XDG_CURRENT_DESKTOP", "KDE"}});
  ASSERT_NE(window, 0u);
  // The window settles its position once the window manager has reported the frame.
  ASSERT_TRUE(waitForCentred(window, 380, 250));

  // One space: openbox shows what it shows in the title bar as _NET_WM_VISIBLE_NAME, and an
  // empty name would show as "Unnamed Window".
  EXPECT_EQ(xserver().text(window, "_NET_WM_NAME"), " ");
  EXPECT_EQ(xserver().text(window, "_NET_WM_VISIBLE_NAME"), " ");
  const std::vector<std::string> actions = xserver().atomNames(window, "_NET_WM_ALLOWED_ACTIONS");
  EXPECT_FALSE(anyContains(actions, "MAXIMIZE")) << joined(actions);
  EXPECT_FALSE(anyContains(actions, "_NET_WM_ACTION_RESIZE")) << joined(actions);
  EXPECT_TRUE(anyContains(actions, "_NET_WM_ACTION_MINIMIZE")) << joined(actions);
  EXPECT_TRUE(anyContains(actions, "_NET_WM_ACTION_CLOSE")) << joined(actions);
  const std::vector<std::string> state = xserver().atomNames(window, "_NET_WM_STATE");
  EXPECT_TRUE(anyContains(state, "_NET_WM_STATE_ABOVE")) << joined(state);
  // The window asks for no maximise button and no maximise function (Motif hints: flags,
  // functions, decorations).
  const std::vector<std::uint32_t> motif = xserver().cardinals(window, "_MOTIF_WM_HINTS");
  ASSERT_GE(motif.size(), 3u);
  EXPECT_EQ(motif[1] & 0x10u, 0u) << motif[1];  // MWM_FUNC_MAXIMIZE
  EXPECT_EQ(motif[2] & 0x40u, 0u) << motif[2];  // MWM_DECOR_MAXIMIZE
  EXPECT_NE(motif[2] & 0x20u, 0u) << motif[2];  // MWM_DECOR_MINIMIZE

  // A resize request does not change it: the window manager answers, keeping the size.
  const auto asked = kit::Clock::now();
  xserver().requestSize(window, 600, 500);
  waitFor([&] { return xserver().configuredAt(window, asked, kit::Clock::now()).has_value(); }, 5s,
          "the window manager to answer the resize request");
  EXPECT_EQ(outer(window).width, 380);
  EXPECT_EQ(outer(window).height, 250);

  // Another window, overlapping and activated, still stays below it.
  ChildProcess other;
  ASSERT_TRUE(other.start({"xmessage", "-geometry", "700x500+300+150", "covering"}, {}, "", ""));
  Window otherWindow = 0;
  ASSERT_TRUE(waitFor(
      [&] {
        // xmessage sets no _NET_WM_PID; its class finds it.
        const std::vector<Window> windows = xserver().windowsOfClass("Xmessage");
        if (windows.empty()) return false;
        otherWindow = windows.front();
        return true;
      },
      10s, "xmessage's window"));
  // xmessage takes no keyboard focus; the window manager raises it all the same.
  xserver().requestActivation(otherWindow);
  // Bottom to top; the window manager restacks once it has taken the activation.
  const auto ourPlace = [&](const std::vector<Window>& stacking) {
    return std::find(stacking.begin(), stacking.end(), window) - stacking.begin();
  };
  const auto theirPlace = [&](const std::vector<Window>& stacking) {
    return std::find(stacking.begin(), stacking.end(), otherWindow) - stacking.begin();
  };
  waitFor(
      [&] {
        const std::vector<Window> stacking = xserver().stacking();
        const auto ours = ourPlace(stacking);
        const auto theirs = theirPlace(stacking);
        const auto size = static_cast<std::ptrdiff_t>(stacking.size());
        return ours < size && theirs < size && ours > theirs;
      },
      5s, "the window manager to stack the query window above the activated xmessage",
      [&] {
        std::string listed = "bottom to top:";
        for (const Window listedWindow : xserver().stacking()) {
          listed += " " + std::to_string(listedWindow);
        }
        return listed + "; ours " + std::to_string(window) + ", xmessage's " +
               std::to_string(otherWindow);
      });
  other.stop();

  pressKey(window, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status)) << "Esc did not end the program";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(programErr().find("Wayland"), std::string::npos) << "no Wayland note on X11";
}

TEST_F(DesktopTest, TypingANumberAndClickingShowsTheFourLines) {
  const Window window = startConfigured();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(readFile(paintedPath()), "");
  typeAndClick(window, "110101199003071234");
  expectPainted(kBeijingLines);

  // A second lookup replaces the first; a number failing the digit groups shows the heading.
  clearCardNumber(window);
  typeAndClick(window, "440304198812120022");
  expectPainted(kit::shownUtf8(kit::shenzhenAnswer("440304198812120022")));
  clearCardNumber(window);
  typeAndClick(window, "101010199003071234");
  expectPainted(kHeading);
}

TEST_F(DesktopTest, EmptyAnswerSwapsToTheNoticeAndBack) {
  const Window window = startConfigured({"--empty-body"});
  ASSERT_NE(window, 0u);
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
    const Window notice = waitForWindow(program_.pid(), 203, 414);
    ASSERT_NE(notice, 0u) << "no notice";
    // The window settles its position once the window manager has reported the frame.
    waitForCentred(notice, 203, 414);
    EXPECT_EQ(xserver().text(notice, "_NET_WM_VISIBLE_NAME"), " ");
    EXPECT_EQ(visibleWindows(program_.pid()), std::vector<Window>{notice})
        << "the query window must be hidden while the notice shows";

    pressKey(notice, closer.key);
    EXPECT_NE(waitForWindow(program_.pid(), 380, 250), 0u) << "no query window again";
    expectPainted(kHeading);
    EXPECT_EQ(visibleWindows(program_.pid()), std::vector<Window>{window});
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
  const Window window = startWatchedAndTypeNumber(watch, {"--delay-ms", "60000"});
  ASSERT_NE(window, 0u);
  static_cast<void>(watch.click(window, 332, 67));
  ASSERT_TRUE(waitFor([&] { return connectedTo(standin_.port()); }, 10s,
                      "the lookup's connection to the stand-in"));

  // The label is covered and uncovered again while the lookup waits, and it is drawn again.
  const kit::XArea label{32, 104, 312, 104};
  const auto uncovered = watch.expose(window, label);
  waitFor([&] { return watch.drawnAt(window, label, uncovered, kit::Clock::now()).has_value(); },
          10s, "a repaint of the label after the expose");
  EXPECT_EQ(readFile(paintedPath()), "");
  EXPECT_TRUE(program_.running());
}

// While the service takes its time, a second click starts no second lookup, then or later.
TEST_F(DesktopTest, ASecondClickDuringALookupStartsNoOther) {
  kit::XWatch watch;
  ASSERT_TRUE(watch.open()) << "no Damage or XTest";
  const Window window = startWatchedAndTypeNumber(watch, {"--delay-ms", "2000", "--log-lookups"});
  ASSERT_NE(window, 0u);
  // The second click is read after the first, which starts the lookup before it returns.
  static_cast<void>(watch.click(window, 332, 67));
  static_cast<void>(watch.click(window, 332, 67));
  waitForRelease();

  expectPainted(kBeijingLines);
  // A click held back until the answer came would start a lookup now, which would take this
  // one's input; this one shows the heading, and is not sent: its digit groups fail.
  clearCardNumber(window);
  typeAndClick(window, "101010199003071234");
  expectPainted(kHeading);
  // The stand-in notes a lookup once it has sent the answer.
  const std::string noted = folder_ + "/standin.out";
  const std::string oneLookup = "port " + std::to_string(standin_.port()) + "\nlookup\n";
  waitFor([&] { return readFile(noted) == oneLookup; }, 10s,
          "one lookup for two clicks, none for a number whose answer would be thrown away",
          [&] { return "the stand-in noted \"" + readFile(noted) + "\""; });
}

// A whole number typed makes its lookup ahead, up to the point of sending: nothing is asked
// until the click, and then only for the number in the box; one left unclicked is never sent,
// and does not hold up the program's end.
TEST_F(DesktopTest, ALookupMadeAheadIsSentOnlyForTheNumberClicked) {
  const Window window = startConfigured({"--log-lookups"});
  ASSERT_NE(window, 0u);
  const std::string noted = folder_ + "/standin.out";
  const std::string port = "port " + std::to_string(standin_.port()) + "\n";
  const auto typeNumber = [&](const std::string& number) {
    clearCardNumber(window);
    xserver().type(number);
    waitUntilHandled(window);
  };
  typeNumber("110101199003071234");
  ASSERT_TRUE(
      waitFor([&] { return connectedTo(standin_.port()); }, 10s, "the connection made ahead"));
  typeNumber("440304198812120022");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(readFile(noted), port) << "a lookup was sent before the click";

  click(window, 332, 67);
  expectPainted(kit::shownUtf8(kit::shenzhenAnswer("440304198812120022")));
  waitFor([&] { return readFile(noted) == port + "lookup\n"; }, 10s,
          "one lookup, for the number clicked",
          [&] { return "the stand-in noted \"" + readFile(noted) + "\""; });

  typeNumber("110101199003071234");
  std::this_thread::sleep_for(300ms);
  pressKey(window, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status)) << "the lookup made ahead held up the end";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(readFile(noted), port + "lookup\n");
}

// Closing the window during a lookup, in each way a user can, ends the program at once: the
// lookup is given up and nothing more is shown.
TEST_F(DesktopTest, ClosingDuringALookupEndsTheProgramShowingNothingMore) {
  const struct {
    const char* name;
    std::function<void(Window window)> close;
    int status;
  } rows[] = {
      {"escape", [](Window window) { pressKey(window, "Escape"); }, 0},
      {"close button", [](Window window) { xserver().requestClose(window); }, 0},
      // The window manager's close key (openbox's Alt+F4).
      {"alt+F4", [](Window window) { pressKey(window, "alt+F4"); }, 0},
      {"SIGTERM", [this](Window) { kill(program_.pid(), SIGTERM); }, 128 + SIGTERM},
  };
  // Longer than the test: only the close can end the lookup.
  const std::string address = startStandin({"--delay-ms", "60000"});
  writeSettings(kCode, address);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::remove(paintedPath());
    startProgram();
    const Window queryWindow = waitForWindow(program_.pid(), 380, 250);
    ASSERT_NE(queryWindow, 0u) << "no query window";
    ASSERT_TRUE(waitForFirstPainting());
    typeAndClick(queryWindow, "110101199003071234");
    ASSERT_TRUE(waitFor([&] { return connectedTo(standin_.port()); }, 10s,
                        "the lookup's connection to the stand-in"));

    row.close(queryWindow);
    int status = -1;
    ASSERT_TRUE(program_.waitExit(10s, status)) << "the close did not end the program";
    EXPECT_EQ(status, row.status);
    EXPECT_EQ(readFile(paintedPath()), "") << "something was shown after the close";
    EXPECT_EQ(programErr().find("lookup failed"), std::string::npos) << programErr();
    // The stand-in's side of the given-up lookup goes too.
    waitFor([&] { return !connectedTo(standin_.port()); }, 10s,
            "the stand-in's side of the given-up lookup to close");
  }
}

TEST_F(DesktopTest, AnswerThatIsNotJsonShowsTheHeading) {
  const Window window = startConfigured({"--not-json"});
  ASSERT_NE(window, 0u);
  typeAndClick(window, "110101199003071234");
  expectPainted(kHeading);
  EXPECT_EQ(visibleWindows(program_.pid()), std::vector<Window>{window});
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
    const Window box = waitForAnyWindow(program_.pid());
    ASSERT_NE(box, 0u) << "no message";
    EXPECT_NE(outer(box).width, 380);
    const std::string message = programErr();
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
    EXPECT_EQ(programErr(), row.said);
  }
}

// A first start: no settings file, so the dialog asks for the two values, saves them privately,
// and the query window comes up with them.
TEST_F(DesktopTest, AFirstStartAsksForTheSettingsAndSavesThemPrivately) {
  const std::string address = startStandin();
  const std::string folder = folder_ + "/config/idcard-query";
  std::filesystem::remove_all(folder);
  startProgram();
  const Window dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
  // The focus starts in the code field; Tab moves to the address; Return saves.
  typeInto(dialog, kCode);
  pressKey(dialog, "Tab");
  xserver().type(address);
  pressKey(dialog, "Return");
  const Window window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_NE(window, 0u) << "no query window after saving";

  struct stat status {};
  ASSERT_EQ(stat(folder.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  ASSERT_EQ(stat(settingsPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(settingsPath()),
            "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");

  ASSERT_TRUE(waitForFirstPainting());
  typeAndClick(window, "110101199003071234");
  waitFor([&] { return readFile(paintedPath()).find("110101199003071234") != std::string::npos; },
          10s, "the label to show the number looked up",
          [&] { return "it paints \"" + readFile(paintedPath()) + "\""; });
}

TEST_F(DesktopTest, CancellingTheFirstStartWritesNothingAndEndsWithStatusTwo) {
  std::filesystem::remove_all(folder_ + "/config/idcard-query");
  startProgram();
  const Window dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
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
  const Window window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_NE(window, 0u);
  typeAndClick(window, "110101199003071234");
  const std::string line =
      "idcard-query: lookup failed: the service refused the application code (HTTP status 401)\n";
  waitFor([&] { return programErr().find(line) != std::string::npos; }, 10s,
          "the line \"" + line + "\" on standard error",
          [&] { return "it says \"" + programErr() + "\""; });
  const std::string said = programErr();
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
  const Window window = startConfigured();
  std::filesystem::current_path(before);
  setrlimit(RLIMIT_CORE, &previous);
  ASSERT_NE(window, 0u);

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
    waitFor([&] { return programErr().find(row.said) != std::string::npos; }, 10s,
            std::string("\"") + row.said + "\" on standard error",
            [&] { return "it says \"" + programErr() + "\""; });
    // The message box is a dialog; the query window, which may show beside it and may not
    // have its frame yet, is not.
    Window box = 0;
    ASSERT_TRUE(waitFor(
        [&] {
          for (const Window window : visibleWindows(program_.pid())) {
            if (anyContains(xserver().atomNames(window, "_NET_WM_WINDOW_TYPE"),
                            "_NET_WM_WINDOW_TYPE_DIALOG")) {
              box = window;
            }
          }
          return box != 0;
        },
        10s, "the message box", [&] { return shownWindows(program_.pid()); }));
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
  const Window window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(waitForFirstPainting());
  typeAndClick(window, "110101199003071234");
  expectPainted(kHeading);
  const Window dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
  EXPECT_EQ(xserver().cardinals(dialog, "WM_TRANSIENT_FOR"), std::vector<std::uint32_t>{window})
      << "the dialog is not over the query window";
  // The focus is in the empty code field; the address is the one in use.
  typeInto(dialog, kCode);
  pressKey(dialog, "Return");
  ASSERT_TRUE(waitFor([&] { return visibleWindows(program_.pid()).size() == 1; }, 10s,
                      "the dialog to close", [&] { return shownWindows(program_.pid()); }));
  EXPECT_EQ(readFile(settingsPath()),
            "[service]\nappCode = " + std::string(kCode) + "\nbaseAddress = " + address + "\n");
  struct stat status {};
  ASSERT_EQ(stat(settingsPath().c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  clearCardNumber(window);
  typeAndClick(window, "110101199003071234");
  expectPainted(kBeijingLines);
}

TEST_F(DesktopTest, CancellingTheSettingsAfterARefusedCodeLeavesTheFileAsItWas) {
  const std::string address = startStandin();
  writeSettings(
      "[service]\r\n; wrong\r\nappCode=\"00000000000000000000000000000000\"\r\n"
      "baseAddress = " +
      address + "\r\n");
  const std::string before = readFile(settingsPath());
  startProgram();
  const Window window = waitForWindow(program_.pid(), 380, 250);
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(waitForFirstPainting());
  for (const char* key : {"Escape", "alt+F4"}) {
    SCOPED_TRACE(key);
    clearCardNumber(window);
    typeAndClick(window, "110101199003071234");
    expectPainted(kHeading);
    const Window dialog = waitForWindow(program_.pid(), 460, 270);
    ASSERT_NE(dialog, 0u) << "no settings dialog";
    typeInto(dialog, "abc");
    pressKey(dialog, key);
    ASSERT_TRUE(waitFor([&] { return visibleWindows(program_.pid()).size() == 1; }, 10s,
                        "the dialog to close", [&] { return shownWindows(program_.pid()); }));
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
  const Window dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
  typeInto(dialog, kCode);
  // Into the code field, on to the box below the address, and Space: the box toggles as the
  // key is released. (Its mnemonic, Alt+S, clicks it only after Qt's press animation.)
  const auto toggleShowCode = [&] {
    pressKey(dialog, "alt+c Tab Tab space");
    waitUntilHandled(dialog);
  };
  toggleShowCode();
  // Read once the program has handled all it was given, so that it would own the selection
  // by then if it took it.
  const auto primaryHoldsTheCode = [&] {
    waitUntilHandled(dialog);
    return xserver().selectionText("PRIMARY").find(kCode) != std::string::npos;
  };
  const struct {
    const char* name;
    std::function<void()> select;
  } rows[] = {
      // Two clicks at once are a double click.
      {"double click",
       [&] {
         click(dialog, kCodeFieldX, kCodeFieldY);
         click(dialog, kCodeFieldX, kCodeFieldY);
       }},
      {"drag",
       [&] {
         xserver().pointTo(dialog, 125, kCodeFieldY);
         xserver().pressButton();
         xserver().pointTo(dialog, 450, kCodeFieldY);
         xserver().releaseButton();
         waitForRelease();
       }},
      {"select all", [&] { pressKey(dialog, "alt+c ctrl+a"); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    if (!focus(dialog)) continue;
    row.select();
    EXPECT_FALSE(primaryHoldsTheCode()) << "the code is the X selection";
  }
  // Hidden again.
  toggleShowCode();
  pressKey(dialog, "alt+c ctrl+a");
  EXPECT_FALSE(primaryHoldsTheCode()) << "the code is the X selection";
  // Shown, and copied.
  toggleShowCode();
  pressKey(dialog, "alt+c ctrl+a ctrl+c");
  waitFor([&] { return xserver().selectionText("CLIPBOARD") == kCode; }, 5s,
          "an explicit copy to put the code on the clipboard",
          [&] {
            return "the clipboard holds " +
                   std::to_string(xserver().selectionText("CLIPBOARD").size()) + " bytes";
          });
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
  Window dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
  pressKey(dialog, "Escape");
  int status = -1;
  ASSERT_TRUE(program_.waitExit(10s, status));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(readFile(settingsPath()), before);

  ASSERT_TRUE(start());
  dialog = waitForWindow(program_.pid(), 460, 270);
  ASSERT_NE(dialog, 0u) << "no settings dialog";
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
    EXPECT_EQ(status, 0) << programErr();
    EXPECT_EQ(readFile(folder_ + "/program.out").rfind(row.said, 0), 0u)
        << readFile(folder_ + "/program.out");
    EXPECT_EQ(programErr(), "");
  }
}

}  // namespace
}  // namespace idq::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new idq::kit::XServerEnvironment);
  return RUN_ALL_TESTS();
}
