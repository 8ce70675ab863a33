// idcard-lookup over tables as offices hold them: files saved by a real spreadsheet program in,
// the table written back with the result columns, and a run stopped halfway then run again
// paying for no number twice.
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/query/CardNumber.h"
#include "tests/lookup/LookupProgramFixture.h"

namespace idq::lookuptest {
namespace {

// Each cell openpyxl sees in the first sheet, one "B2=value" a line; read by Debian's Python.
std::string cellsOf(const std::string& workbook) {
  const std::string script =
      "import sys, openpyxl\n"
      "for row in openpyxl.load_workbook(sys.argv[1]).worksheets[0].iter_rows():\n"
      "  for c in row:\n"
      "    if c.value is not None: print(f'{c.coordinate}={c.value!r}')\n";
  kit::ChildProcess python;
  const std::string out = workbook + ".cells";
  EXPECT_TRUE(python.start({"/usr/bin/python3", "-c", script, workbook}, {}, out, "/dev/null"));
  int status = -1;
  EXPECT_TRUE(python.waitExit(60s, status));
  EXPECT_EQ(status, 0) << "openpyxl could not read " << workbook;
  return kit::readFile(out);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string fixture(const std::string& name) {
  return std::string(IDQ_SOURCE_DIR) + "/tests/table/fixtures/" + name;
}

// A fixture saved by LibreOffice, in each format an office keeps a list in, goes in; the
// output has every input cell as it was and the result columns right. 李四's number was stored as a
// number and lost its last digits: never looked up, with a note on how to mend it.
TEST_F(LookupProgramTest, TablesFromASpreadsheetProgramComeBackWithTheirResults) {
  startStandin({"--log-lookups"});
  const char* const files[] = {"people.xlsx", "people.xls", "people-gbk.csv", "people-utf8-bom.csv",
                               "people-utf16.txt"};
  for (const char* file : files) {
    SCOPED_TRACE(file);
    const std::string output = folder_.filePath(std::string(file) + ".out.xlsx");
    const Outcome outcome = run({"-i", fixture(file), "-o", output});
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_NE(outcome.err.find("idcard-lookup: reading the numbers from column B (身份证号码)\n"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(outcome.out, "") << "a table written back prints no blocks";
    const std::string cells = cellsOf(output);
    for (const char* cell : {"A1='姓名'", "B1='身份证号码'", "C1='电话'", "D1='result'",
                             "E1='card number'", "N1='note'", "A2='张三'",
                             "B2='11010519491231002X'", "D2='shown'", "E2='11010519491231002X'",
                             "A3='李四'", "D3='not looked up'", "A4='王五'", "D4='shown'"}) {
      EXPECT_NE(cells.find(std::string(cell) + "\n"), std::string::npos) << cell << "\n" << cells;
    }
    EXPECT_NE(cells.find("format the column as text and enter the numbers again"),
              std::string::npos)
        << cells;
    EXPECT_EQ(cells.find("E3="), std::string::npos) << "no field for a row not looked up";
  }
  // The numbers as a spreadsheet held them: its 18-digit number stored as a number never sent.
  EXPECT_EQ(standin_.output().find("110101199003071"), std::string::npos);
}

TEST_F(LookupProgramTest, ChoosesTheNumberColumnOrSaysWhyNot) {
  startStandin();
  const struct {
    const char* name;
    std::string table;
    std::vector<std::string> options;
    int status;
    const char* said;
  } rows[] = {
      {"found among names and phones",
       "姓名,号码,电话\n张三,110101199003071233,138\n",
       {},
       0,
       "reading the numbers from column B (号码)"},
      {"named by letter",
       "a,b\nx,110101199003071233\n",
       {"--column", "B"},
       0,
       "reading the numbers from column B (b)"},
      {"named by header",
       "a,号码\nx,110101199003071233\n",
       {"--column", "号码"},
       0,
       "reading the numbers from column B (号码)"},
      {"named by number",
       "110101199003071233,x\n",
       {"--column", "1"},
       0,
       "reading the numbers from column A ()"},
      {"no such column", "a,b\nx,y\n", {"--column", "Q"}, 2, "--column Q names no column"},
      {"none qualifies", "a,b\nx,y\n", {}, 2, "no column holds mostly card numbers"},
      {"two qualify",
       "110101199003071233,440304198812120025\n",
       {},
       2,
       "more than one column holds mostly card numbers"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = folder_.filePath("table.csv");
    writeFile(path, row.table);
    std::vector<std::string> arguments = {"-i", path};
    arguments.insert(arguments.end(), row.options.begin(), row.options.end());
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_NE(outcome.err.find(row.said), std::string::npos) << outcome.err;
  }
}

// A cell is cleaned only in ways that keep it the same number, and the note says so; x and X,
// and the same number with blanks, are one number paid once.
TEST_F(LookupProgramTest, CleansCellsOnlyToTheSameNumberAndPaysForEachOnce) {
  startStandin({"--log-lookups"});
  const std::string path = folder_.filePath("table.csv");
  writeFile(path,
            "\xEF\xBB\xBF号码\r\n"
            "11010519491231002x\r\n"
            "11010519491231002X\r\n"
            "\xE3\x80\x80"
            "440304198812120025 \r\n"
            "\xEF\xBC\x91\xEF\xBC\x91"
            "0101199003071233\r\n"
            "110101199003071233\r\n"
            "1101011990 03071233\r\n");
  const Outcome outcome = run({"--json", "-i", path});
  EXPECT_EQ(outcome.status, 1) << outcome.err;
  EXPECT_EQ(occurrences(standin_.output(), "lookup\n"), 3u) << outcome.out;
  for (const char* line :
       {"{\"number\":\"11010519491231002X\",\"row\":2,\"note\":\"a lower-case x made X\",",
        "{\"number\":\"11010519491231002X\",\"row\":3,\"repeat\":true,\"note\":\"same number as "
        "row 2\",",
        "{\"number\":\"440304198812120025\",\"row\":4,\"note\":\"blanks around it removed\",",
        "{\"number\":\"110101199003071233\",\"row\":5,\"note\":\"full-width characters made "
        "ASCII\",",
        "{\"number\":\"110101199003071233\",\"row\":6,\"repeat\":true,\"note\":\"same number as "
        "row 5\",",
        "{\"number\":\"1101011990 03071233\",\"row\":7,\"note\":"}) {
    EXPECT_NE(outcome.out.find(line), std::string::npos) << line << "\n" << outcome.out;
  }
}

// A run stopped halfway keeps what it paid for in the journal; the same table run again pays
// only for the numbers not in it, and the journal goes once every row has its result.
TEST_F(LookupProgramTest, AStoppedRunRunAgainPaysForNoNumberTwice) {
  startStandin({"--log-lookups", "--delay-ms", "50"});
  std::string table = "姓名,身份证号码\n";
  constexpr int kNumbers = 40;
  for (int i = 0; i < kNumbers; ++i) {
    const std::string first17 = "1101011990030" + std::to_string(7100 + i);
    table += "n" + std::to_string(i) + "," + first17 + checkCharacter(first17) + "\n";
  }
  const std::string path = folder_.filePath("名单.csv");
  writeFile(path, table);
  const std::string output = folder_.filePath("结果.xlsx");
  kit::ChildProcess program;
  ASSERT_TRUE(program.start(commandLine({"-i", path, "-o", output, "--jobs", "2"}, nullptr),
                            environment("C.UTF-8"), "/dev/null", folder_.filePath("err")));
  ASSERT_TRUE(kit::waitFor([&] { return occurrences(standin_.output(), "lookup\n") >= 10; }, 20s,
                           "ten lookups"));
  kill(program.pid(), SIGINT);
  int status = -1;
  ASSERT_TRUE(program.waitExit(30s, status));
  EXPECT_EQ(status, 130);
  const std::size_t first = occurrences(standin_.output(), "lookup\n");
  EXPECT_LT(first, static_cast<std::size_t>(kNumbers));
  const std::string cells = cellsOf(output);
  EXPECT_NE(cells.find("'not looked up yet'"), std::string::npos) << cells;

  const Outcome again = run({"-i", path, "-o", output, "--jobs", "2"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(occurrences(standin_.output(), "lookup\n"), static_cast<std::size_t>(kNumbers))
      << "a number paid twice";
  EXPECT_NE(again.err.find(std::to_string(first) + " answers taken from the journal"),
            std::string::npos)
      << again.err;
  EXPECT_EQ(cellsOf(output).find("'not looked up yet'"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path() + "/state/idcard-query/journals"))
      << "the journal stays once every row has its result";
}

// With neither variable that places the settings file, the message says so instead of naming a
// file under "/".
TEST_F(LookupProgramTest, SaysWhenNeitherConfigFolderIsSet) {
  kit::ChildProcess program;
  std::map<std::string, std::string> variables = environment("C.UTF-8");
  variables["XDG_CONFIG_HOME"] = "";
  variables["HOME"] = "";
  ASSERT_TRUE(program.start({IDQ_LOOKUP_PATH, kBeijing}, variables, folder_.filePath("out"),
                            folder_.filePath("err")));
  int status = -1;
  ASSERT_TRUE(program.waitExit(30s, status));
  EXPECT_EQ(status, 2);
  EXPECT_EQ(kit::readFile(folder_.filePath("err")),
            "idcard-lookup: neither XDG_CONFIG_HOME nor HOME is set, so there is no settings file "
            "to read\n");
}

}  // namespace
}  // namespace idq::lookuptest
