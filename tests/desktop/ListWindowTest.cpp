// The list window on the offscreen platform: what it plans for a table before anything is paid.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/desktop/ListModel.h"
#include "app/desktop/ListWindow.h"
#include "app/settings/Settings.h"
#include "tests/kit/MessagesLocale.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

// Card numbers with their right check character, and one with a wrong one.
constexpr const char* kFirst = "110101199003011206";
constexpr const char* kSecond = "11010119900302121X";
constexpr const char* kWrong = "110101199003071235";

class ListWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_STATE_HOME", state_.path().c_str(), 1); }
  void TearDown() override { unsetenv("XDG_STATE_HOME"); }

  // A window over `csv`, opened from a file, in the language of `locale`.
  std::unique_ptr<ListWindow> windowOver(const std::string& csv, const char* locale) {
    const kit::MessagesLocale language(locale);
    const std::string path = folder_.filePath("list.csv");
    std::ofstream(path, std::ios::binary) << csv;
    auto window = std::make_unique<ListWindow>(Settings::read(folder_.filePath("none.ini")),
                                               folder_.filePath("none.ini"), FetchMaker());
    ListWindow::Questions questions;
    questions.goOnFromJournal = [](std::size_t) { return true; };
    window->setQuestions(questions);
    EXPECT_TRUE(window->openFile(QString::fromStdString(path)));
    return window;
  }

  kit::TemporaryFolder folder_;
  kit::TemporaryFolder state_;
};

TEST_F(ListWindowTest, TheCostLineSaysWhatAStartPaysForAndWhatNot) {
  const std::string good = std::string(kFirst) + "\n" + kSecond + "\n";
  struct Row {
    const char* name;
    const char* locale;
    std::string csv;
    std::string line;
  };
  const Row rows[] = {
      {"all looked up", "C", "number\n" + good, "2 rows, 2 distinct numbers to look up (paid)"},
      {"one reason", "zh_CN.UTF-8", "号码\n" + good + kWrong + "\n",
       "3 行，2 个不同号码将查询（付费），1 个不查询：号码有误"},
      {"two reasons, counted", "C",
       "name,number\na," + std::string(kFirst) + "\nb," + kWrong + "\nc,\nd," + kSecond + "\n",
       "4 rows, 2 distinct numbers to look up (paid), 2 not looked up: wrong number 1, no "
       "number 1"},
      {"repeats", "zh_CN.UTF-8", good + kFirst + "\n" + kFirst + "\n",
       "4 行，2 个不同号码将查询（付费），2 行重复（不再付费）"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto window = windowOver(row.csv, row.locale);
    EXPECT_EQ(window->costText().toStdString(), row.line);
  }
}

TEST_F(ListWindowTest, RowsNotLookedUpAreMarkedWithWhy) {
  const auto window =
      windowOver("name,number\na," + std::string(kFirst) + "\nb," + kWrong + "\nc,\n", "C");
  const ListModel& model = window->model();
  ASSERT_EQ(model.rowCount(), 3);
  // The result column follows the table's two.
  const int result = 2;
  const int note = model.columnCount() - 1;
  struct Row {
    const char* name;
    int row;
    std::string result;
    std::string note;
    bool marked;
  };
  const Row rows[] = {
      {"to look up", 0, "not looked up yet", "", false},
      {"wrong check character", 1, "not looked up",
       "the last character is not the check character of this number (a typing error?)", true},
      {"no number", 2, "not looked up", "the cell holds no number", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(model.data(model.index(row.row, result), Qt::DisplayRole).toString().toStdString(),
              row.result);
    EXPECT_EQ(model.data(model.index(row.row, note), Qt::DisplayRole).toString().toStdString(),
              row.note);
    EXPECT_EQ(model.data(model.index(row.row, result), Qt::BackgroundRole).isValid(), row.marked);
  }
}

TEST_F(ListWindowTest, TwoNumberColumnsWaitForTheUserToChooseOne) {
  const std::string csv =
      std::string("first,second\n") + kFirst + "," + kSecond + "\n" + kSecond + "," + kWrong + "\n";
  const auto window = windowOver(csv, "C");
  EXPECT_EQ(window->costText().toStdString(), "Choose the column of the card numbers.");
  EXPECT_EQ(window->columnBox().currentIndex(), -1);
  EXPECT_FALSE(window->start());

  struct Row {
    const char* name;
    int column;
    std::string line;
  };
  const Row rows[] = {
      {"first", 0, "2 rows, 2 distinct numbers to look up (paid)"},
      {"second", 1, "2 rows, 1 distinct numbers to look up (paid), 1 not looked up: wrong number"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window->chooseColumn(row.column);
    EXPECT_EQ(window->columnBox().currentIndex(), row.column);
    EXPECT_EQ(window->costText().toStdString(), row.line);
    EXPECT_TRUE(window->model().headerData(row.column, Qt::Horizontal, Qt::FontRole).isValid());
  }
}

TEST_F(ListWindowTest, CopyGivesTheHeaderAndTheSelectedRowsTabSeparated) {
  const auto window =
      windowOver("name,number\n\"Li, Si\"," + std::string(kFirst) + "\nWang," + kWrong + "\n", "C");
  const std::string header =
      "name\tnumber\tresult\tcard number\tsex\tage\tbirthday\tprovince\tcity\tregion\tplace\t"
      "postcode\tnote\r\n";
  // A comma needs no quotes between tabs.
  const std::string first =
      "Li, Si\t" + std::string(kFirst) + "\tnot looked up yet\t\t\t\t\t\t\t\t\t\t\r\n";
  const std::string second =
      "Wang\t" + std::string(kWrong) +
      "\tnot looked up\t\t\t\t\t\t\t\t\t\tthe last character is not the check character of "
      "this number (a typing error?)\r\n";
  struct Row {
    const char* name;
    int selected;
    std::string text;
  };
  const Row rows[] = {
      {"none selected", -1, header + first + second},
      {"the second", 1, header + second},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    window->view().clearSelection();
    if (row.selected >= 0) window->view().selectRow(row.selected);
    EXPECT_EQ(window->copyText().toStdString(), row.text);
  }
}

}  // namespace
}  // namespace idq
