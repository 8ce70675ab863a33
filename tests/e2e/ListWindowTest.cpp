// The list window of the real program in a real X server (Xvfb with openbox), driven as a user
// drives it: keys and clicks through the kit's XWatch, the clipboard and the mouse selection
// read back, the stand-in counting what is paid for. Every wait is for a condition.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/kit/ChildProcess.h"
#include "tests/kit/SettingsFile.h"
#include "tests/kit/StandinProcess.h"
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
using kit::waitFor;
using Window = std::uint32_t;
using Rows = std::vector<std::vector<std::string>>;

constexpr const char* kCode = "5be1c0de2f3a4b5c6d7e8f9012345678";
// A point of the cost line in the list window as it opens (960 by 600): below the table, left.
constexpr int kCostX = 30;
constexpr int kCostY = 505;
// Result words of a copied row, in the column after the table's own.
constexpr const char* kNotYet = "not looked up yet";
constexpr const char* kShown = "shown";

using kit::xserver;

// `first17` with its check character: a number the card-number rule accepts.
std::string withCheck(const std::string& first17) {
  static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int at = 0; at < 17; ++at) sum += (first17[at] - '0') * weights[at];
  return first17 + "10X98765432"[sum % 11];
}

// `count` distinct valid numbers, born on the days of March 1990.
std::vector<std::string> validNumbers(int count) {
  std::vector<std::string> numbers;
  for (int day = 1; day <= count; ++day) {
    const std::string dd = (day < 10 ? "0" : "") + std::to_string(day);
    numbers.push_back(withCheck("110101199003" + dd + "123"));
  }
  return numbers;
}

// Tab-separated lines (CRLF or LF) as rows of cells.
Rows cellsOf(const std::string& text) {
  Rows rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1) {
      cells.push_back(line.substr(from, tab - from));
    }
    cells.push_back(line.substr(from));
    rows.push_back(std::move(cells));
  }
  return rows;
}

std::string cell(const Rows& rows, std::size_t row, std::size_t column) {
  return row < rows.size() && column < rows[row].size() ? rows[row][column] : std::string();
}

// Whether a row of a copy has its final result: neither waiting nor missing.
bool finished(const std::vector<std::string>& row, std::size_t resultColumn) {
  return row.size() > resultColumn && row[resultColumn] != kNotYet && !row[resultColumn].empty();
}

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"/config", "/state", "/runtime"}) {
      std::filesystem::create_directories(folder_ + folder);
      chmod((folder_ + folder).c_str(), 0700);
    }
  }
  void TearDown() override {
    clipboard_.stop();
    program_.stop();
    standin_.stop();
  }

  std::string programErr() const { return readFile(folder_ + "/program.err"); }

  // Files in the program's folder of journals.
  std::size_t journals() const {
    std::error_code ignored;
    const std::filesystem::directory_iterator files(folder_ + "/state/idcard-query/journals",
                                                    ignored);
    return static_cast<std::size_t>(std::distance(begin(files), end(files)));
  }

  // The stand-in, and settings that point at it.
  void startStandin(const std::vector<std::string>& switches) {
    std::vector<std::string> all = {"--log-lookups"};
    all.insert(all.end(), switches.begin(), switches.end());
    ASSERT_TRUE(standin_.start(IDQ_STANDIN_PATH, folder_, kCode, all))
        << "the stand-in did not report its port within 10 s";
    ASSERT_FALSE(kit::writeSettingsFile(folder_ + "/config", kCode, standin_.address()).empty());
  }

  // Lookups the stand-in has answered, each one paid for.
  std::size_t lookups() const {
    std::istringstream lines(standin_.output());
    std::size_t count = 0;
    for (std::string line; std::getline(lines, line);) count += line == "lookup" ? 1 : 0;
    return count;
  }

  // A file of the test's folder holding `content`; its path.
  std::string writeTable(const std::string& name, const std::string& content) const {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Starts the program with `arguments`; gives the list window once it shows, or 0.
  Window startProgram(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {IDQ_PROGRAM_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const std::map<std::string, std::string> environment = {
        {"XDG_CONFIG_HOME", folder_ + "/config"},
        {"XDG_STATE_HOME", folder_ + "/state"},
        {"XDG_RUNTIME_DIR", folder_ + "/runtime"},
        {"LANG", "C.UTF-8"},
        {"LC_ALL", ""},
        {"LC_MESSAGES", ""}};
    if (!program_.start(argv, environment, folder_ + "/program.out", folder_ + "/program.err")) {
      ADD_FAILURE() << "the program cannot start";
      return 0;
    }
    Window found = 0;
    waitFor(
        [&] {
          const std::vector<Window> windows = xserver().windowsOf(program_.pid());
          if (!windows.empty()) found = windows.front();
          return found != 0;
        },
        10s, "the list window", [&] { return programErr(); });
    return found;
  }

  // The window the program shows over the list window (a question, a file dialog), or 0; not
  // `gone`, a window the program is taking away.
  Window waitForDialog(Window list, const std::string& what, Window gone = 0) {
    Window found = 0;
    waitFor(
        [&] {
          for (const Window window : xserver().windowsOf(program_.pid())) {
            if (window != list && window != gone) found = window;
          }
          return found != 0;
        },
        10s, what);
    return found;
  }

  // Waits until the program shows no window but the list window.
  bool waitForNoDialog(Window list, const std::string& what) {
    return waitFor(
        [&] {
          const std::vector<Window> windows = xserver().windowsOf(program_.pid());
          return windows.size() == 1 && windows.front() == list;
        },
        10s, what);
  }

  static bool focus(Window window) {
    xserver().requestActivation(window);
    return waitFor([&] { return xserver().hasFocus(window); }, 5s,
                   "window " + std::to_string(window) + " to have the keyboard focus");
  }

  static void press(Window window, const std::string& keys) {
    if (focus(window)) xserver().keys(keys);
  }

  // What Ctrl+C puts on the clipboard.
  std::string copiedRows(Window list) {
    press(list, "ctrl+c");
    return xserver().selectionText("CLIPBOARD");
  }

  // Copies until the rows meet `condition`; gives the last copy. A copy read before the
  // program has taken the keys is what was on the clipboard before: no result heading.
  template <typename Condition>
  Rows waitForRows(Window list, Condition condition, const std::string& what,
                   std::chrono::milliseconds limit = 20s) {
    Rows rows;
    waitFor(
        [&] {
          rows = cellsOf(copiedRows(list));
          const bool ours =
              !rows.empty() && std::count(rows[0].begin(), rows[0].end(), "result") == 1;
          return ours && condition(rows);
        },
        limit, what, [&] { return "the copy holds " + std::to_string(rows.size()) + " rows"; });
    return rows;
  }

  // The cost line as a user takes it: a triple click selects it, X11 offers the selection.
  void expectCostLine(Window list, const std::string& expected) {
    std::string selected;
    waitFor(
        [&] {
          if (!focus(list)) return false;
          for (int click = 0; click < 3; ++click) (void)xserver().click(list, kCostX, kCostY);
          waitFor([] { return xserver().buttonsUp(); }, 5s, "the button to be up");
          selected = xserver().selectionText("PRIMARY");
          return selected == expected;
        },
        10s, "the cost line \"" + expected + "\"", [&] { return "it is \"" + selected + "\""; });
  }

  // Puts `text` on the clipboard, owned by xclip until the test ends.
  void putOnClipboard(const std::string& text) {
    clipboard_.stop();
    const std::string path = writeTable("clipboard.txt", text);
    ASSERT_TRUE(clipboard_.start({"xclip", "-quiet", "-selection", "clipboard", "-i", path}, {}, "",
                                 folder_ + "/xclip.err"));
    waitFor([&] { return xserver().selectionText("CLIPBOARD") == text; }, 10s,
            "xclip to own the clipboard");
  }

  // Saves through Qt's file dialog as a user does: the path typed over the suggested name.
  // `question` is the one that led to it, if any.
  void saveThroughDialog(Window list, const std::string& path, Window question = 0) {
    const Window dialog = waitForDialog(list, "the file dialog", question);
    if (dialog == 0 || !focus(dialog)) return;
    xserver().keys("ctrl+a");
    xserver().type(path);
    // The first Return may only close the completer's list of names, as it does for a user.
    waitFor(
        [&] {
          if (std::filesystem::exists(path)) return true;
          if (xserver().hasFocus(dialog)) xserver().keys("Return");
          return false;
        },
        10s, "the saved file " + path, [&] { return programErr(); });
  }

  // The program ends of itself; its exit status.
  int exitStatus() {
    int status = -1;
    EXPECT_TRUE(program_.waitExit(10s, status)) << "the program did not end";
    return status;
  }

  kit::TemporaryFolder temporary_;
  const std::string folder_ = temporary_.path();
  kit::StandinProcess standin_;
  ChildProcess program_;
  ChildProcess clipboard_;
};

// A table whose rows cost two lookups: one wrong check character, one repeat.
std::string smallTable() {
  const std::vector<std::string> numbers = validNumbers(2);
  return "name,number\na," + numbers[0] + "\nb," + numbers[1] + "\nc,110101199003071235\nd," +
         numbers[0] + "\n";
}

TEST_F(ListWindowTest, AFileGivenOnTheCommandLineOpensWithItsCost) {
  ASSERT_NO_FATAL_FAILURE(startStandin({}));
  const std::string path = writeTable("list.csv", smallTable());
  const struct {
    const char* name;
    std::vector<std::string> arguments;
  } rows[] = {{"--list FILE", {"--list", path}}, {"bare FILE", {path}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Window list = startProgram(row.arguments);
    ASSERT_NE(list, 0u);
    expectCostLine(list,
                   "4 rows, 2 distinct numbers to look up (paid), 1 not looked up: wrong number, "
                   "1 repeated (not paid again)");
    const Rows copied = waitForRows(
        list, [](const Rows& copy) { return copy.size() == 5; }, "the five rows copied");
    EXPECT_EQ(cell(copied, 0, 1), "number");
    EXPECT_EQ(cell(copied, 1, 2), kNotYet);
    EXPECT_EQ(cell(copied, 3, 2), "not looked up");
    press(list, "Escape");
    EXPECT_EQ(exitStatus(), 0) << programErr();
    EXPECT_EQ(programErr(), "");
    EXPECT_EQ(lookups(), 0u);
  }
}

TEST_F(ListWindowTest, PastedCellsAreReadRunAndSaved) {
  ASSERT_NO_FATAL_FAILURE(startStandin({}));
  const Window list = startProgram({"--list"});
  ASSERT_NE(list, 0u);
  const std::vector<std::string> numbers = validNumbers(3);
  const Rows input = {{"name", "number"}, {"\xe5\xbc\xa0\xe4\xb8\x89", numbers[0]},
                      {"b", numbers[1]},  {"c", numbers[2]},
                      {"d", numbers[1]},  {"e", "12345"}};
  std::string pasted;
  for (const auto& row : input) pasted += row[0] + "\t" + row[1] + "\n";
  ASSERT_NO_FATAL_FAILURE(putOnClipboard(pasted));
  press(list, "ctrl+v");
  Rows copied = waitForRows(
      list, [&](const Rows& copy) { return copy.size() == input.size(); }, "the pasted rows");
  for (std::size_t row = 0; row < input.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(cell(copied, row, 0), input[row][0]);
    EXPECT_EQ(cell(copied, row, 1), input[row][1]);
  }
  EXPECT_EQ(cell(copied, 1, 2), kNotYet);

  press(list, "ctrl+Return");
  copied = waitForRows(
      list,
      [&](const Rows& copy) {
        return copy.size() == input.size() &&
               std::all_of(copy.begin() + 1, copy.end(),
                           [](const auto& row) { return finished(row, 2); });
      },
      "every row finished");
  for (std::size_t row = 1; row < 5; ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    EXPECT_EQ(cell(copied, row, 2), kShown);
    EXPECT_EQ(cell(copied, row, 3), input[row][1]);
  }
  EXPECT_EQ(cell(copied, 5, 2), "not looked up");
  EXPECT_EQ(lookups(), 3u) << "one lookup per distinct number";

  // Saved through the file dialog to .xlsx, read back by another program.
  const std::string saved = folder_ + "/pasted.xlsx";
  press(list, "ctrl+s");
  saveThroughDialog(list, saved);
  const std::string script =
      "import openpyxl,sys\n"
      "sheet=openpyxl.load_workbook(sys.argv[1]).active\n"
      "for row in sheet.iter_rows(values_only=True):\n"
      "  sys.stdout.write('\\t'.join('' if v is None else str(v) for v in row)+'\\n')\n";
  const std::string scriptPath = writeTable("read.py", script);
  const Rows read =
      cellsOf(kit::runCommand("/usr/bin/python3 " + scriptPath + " " + saved + " 2>/dev/null"));
  ASSERT_EQ(read.size(), copied.size());
  for (std::size_t row = 0; row < read.size(); ++row) {
    SCOPED_TRACE("row " + std::to_string(row));
    // A row's trailing empty cells are no cells in the workbook.
    std::vector<std::string> expected = copied[row];
    std::vector<std::string> got = read[row];
    while (!expected.empty() && expected.back().empty()) expected.pop_back();
    while (!got.empty() && got.back().empty()) got.pop_back();
    EXPECT_EQ(got, expected);
  }
  EXPECT_EQ(lookups(), 3u);
  EXPECT_EQ(journals(), 0u) << "every row saved final: the journal has done its work";
}

TEST_F(ListWindowTest, AStoppedListGoesOnFromItsJournalWithoutPayingTwice) {
  ASSERT_NO_FATAL_FAILURE(startStandin({"--delay-ms", "300"}));
  const std::vector<std::string> numbers = validNumbers(16);
  std::string table = "number\n";
  for (const std::string& number : numbers) table += number + "\n";
  table += numbers[3] + "\n";
  const std::string path = writeTable("long.csv", table);
  const auto allFinished = [&](const Rows& copy) {
    return copy.size() == numbers.size() + 2 &&
           std::all_of(copy.begin() + 1, copy.end(),
                       [](const auto& row) { return finished(row, 1); });
  };

  Window list = startProgram({"--list", path});
  ASSERT_NE(list, 0u);
  press(list, "ctrl+Return");
  ASSERT_TRUE(waitFor([&] { return lookups() >= 2; }, 10s, "two lookups"));
  press(list, "Escape");
  // Closed as a user closes it, taking the default answer: save, to a path typed in.
  xserver().requestClose(list);
  const Window question = waitForDialog(list, "the question whether to save");
  ASSERT_NE(question, 0u);
  press(question, "Return");
  saveThroughDialog(list, folder_ + "/stopped.xlsx", question);
  ASSERT_EQ(exitStatus(), 0) << programErr();
  EXPECT_EQ(programErr(), "");
  const std::size_t paidBefore = lookups();
  EXPECT_LT(paidBefore, numbers.size()) << "the stop came too late to test going on";
  EXPECT_EQ(journals(), 1u) << "rows left to look up: the journal stays";

  list = startProgram({path});
  ASSERT_NE(list, 0u);
  const Window offer = waitForDialog(list, "the offer to go on from the journal");
  ASSERT_NE(offer, 0u);
  press(offer, "Return");
  ASSERT_TRUE(waitForNoDialog(list, "the offer to go"));
  // Every answer the stand-in gave before the stop reached the journal.
  expectCostLine(list, "17 rows, " + std::to_string(numbers.size() - paidBefore) +
                           " distinct numbers to look up (paid), 1 repeated (not paid again), " +
                           std::to_string(paidBefore) + " answered before (not paid again)");
  const Rows before = waitForRows(
      list, [&](const Rows& copy) { return copy.size() == numbers.size() + 2; }, "the rows");
  const auto kept = std::count_if(before.begin() + 1, before.end(),
                                  [](const auto& row) { return cell({row}, 0, 1) == kShown; });
  EXPECT_GE(static_cast<std::size_t>(kept), paidBefore) << "the journal's answers are shown";
  press(list, "ctrl+Return");
  waitForRows(list, allFinished, "every row finished", 30s);
  EXPECT_EQ(lookups(), numbers.size()) << "each distinct number paid for once";
}

TEST_F(ListWindowTest, ClosingDuringARunAsksAndByDefaultKeepsItRunning) {
  ASSERT_NO_FATAL_FAILURE(startStandin({"--delay-ms", "300"}));
  const std::vector<std::string> numbers = validNumbers(12);
  std::string table = "number\n";
  for (const std::string& number : numbers) table += number + "\n";
  const Window list = startProgram({"--list", writeTable("run.csv", table)});
  ASSERT_NE(list, 0u);
  press(list, "ctrl+Return");
  ASSERT_TRUE(waitFor([&] { return lookups() >= 1; }, 10s, "a first lookup"));
  xserver().requestClose(list);
  const Window question = waitForDialog(list, "the question whether to stop");
  ASSERT_NE(question, 0u);
  press(question, "Return");
  ASSERT_TRUE(waitForNoDialog(list, "the question to go"));
  waitForRows(
      list,
      [&](const Rows& copy) {
        return copy.size() == numbers.size() + 1 &&
               std::all_of(copy.begin() + 1, copy.end(),
                           [](const auto& row) { return cell({row}, 0, 1) == kShown; });
      },
      "every row shown", 30s);
  EXPECT_TRUE(program_.running());
  EXPECT_EQ(lookups(), numbers.size());
}

}  // namespace
}  // namespace idq::e2e

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new idq::kit::XServerEnvironment);
  return RUN_ALL_TESTS();
}
