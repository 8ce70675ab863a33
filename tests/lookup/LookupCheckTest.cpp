// idcard-lookup --check: what numbers say of themselves, with no settings and no service; from
// arguments, standard input as it comes, and tables written back with the check's columns.
#include <string>
#include <vector>

#include "app/query/CardNumber.h"
#include "app/table/Table.h"
#include "tests/kit/NumberList.h"
#include "tests/lookup/LookupProgramFixture.h"

namespace idq::lookuptest {
namespace {

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Each row of a table as its cells' texts joined by "|", without the empty cells that end it
// (a workbook keeps none).
std::vector<std::string> rowTexts(const std::string& path) {
  const TableRead read = readTableFile(path, "");
  EXPECT_EQ(read.fault, TableFault::None) << path;
  std::vector<std::string> rows;
  for (const std::vector<Cell>& row : read.table.rows) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i) text += (i > 0 ? "|" : "") + row[i].text;
    rows.push_back(text.substr(0, text.find_last_not_of('|') + 1));
  }
  return rows;
}

// The age in whole years today of someone born on `ymd`.
std::string ageOf(int ymd) { return std::to_string((todayYmd() - ymd) / 10000); }

TEST_F(LookupProgramTest, CheckLooksNothingUp) {
  // No settings file and no service: --check needs neither.
  const struct {
    const char* name;
    const char* number;
    bool valid;
    const char* json;
  } rows[] = {
      {"valid", kBeijing, true,
       "\"valid\":true,\"digits\":18,\"checkCharacter\":\"3\",\"checkRight\":true,"
       "\"birthday\":\"1990-03-07\",\"sex\":\"male\"}"},
      {"X", kDongcheng1949, true,
       "\"valid\":true,\"digits\":18,\"checkCharacter\":\"X\",\"checkRight\":true,"
       "\"birthday\":\"1949-12-31\",\"sex\":\"female\"}"},
      {"wrong check character", "110101199003071234", false,
       "\"valid\":false,\"digits\":18,\"checkCharacter\":\"3\",\"checkRight\":false,"
       "\"birthday\":\"1990-03-07\",\"sex\":\"male\"}"},
      {"fifteen digits", "110101900307123", true,
       "\"valid\":true,\"digits\":15,\"checkCharacter\":\"3\",\"eighteenDigits\":"
       "\"110101199003071233\",\"birthday\":\"1990-03-07\",\"sex\":\"male\"}"},
      {"no such day", "110101199002301236", false, "\"birthday\":null"},
      {"born after today", "110101209901011234", false, "\"birthday\":null"},
      {"not a number", "abc", false,
       "\"valid\":false,\"refused\":\"not-card-form\",\"message\":\"not the form of a card "
       "number"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Outcome json = run({"--check", "--json", row.number});
    EXPECT_EQ(json.status, row.valid ? 0 : 1);
    EXPECT_EQ(json.out.rfind(std::string("{\"number\":\"") + row.number + "\",", 0), 0u)
        << json.out;
    EXPECT_NE(json.out.find(row.json), std::string::npos) << json.out;
  }
  const Outcome text = run({"--check", "-"}, "\n110101900307123\n110101199003071234\n");
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out,
            "110101900307123 (line 2)\n"
            "form: 15 digits (the old form)\n"
            "18-digit form: 110101199003071233\n"
            "birth date: 1990-03-07\n"
            "sex: male\n"
            "\n"
            "110101199003071234 (line 3)\n"
            "form: 18 digits\n"
            "check character: wrong, it should be 3\n"
            "birth date: 1990-03-07\n"
            "sex: male\n");
}

// The summary on standard error counts the numbers, the valid ones, the distinct ones and those
// of them a lookup would send and pay for: an x and an X are one number, and neither a wrong
// check character nor failing digit groups is paid for.
TEST_F(LookupProgramTest, CheckSaysWhatALookupWouldPayFor) {
  const std::string repeats = std::string(kBeijing) + "\n" + kBeijing + "\n" + kDongcheng1949 +
                              "\n11010519491231002x\n" + kShenzhen + "\n";
  const std::string faults = std::string("110101199003071234\n110101199003071234\n") +
                             kFailsTheDigitGroups + "\nabc\nabc\n";
  // Enough for the distinct numbers' tables to grow many times; each number twice.
  std::string many;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 20000; ++i) many += kit::distinctCardNumber(i) + "\n";
  }
  const struct {
    const char* name;
    std::string input;
    int status;
    const char* summary;
  } rows[] = {
      {"repeats and a lower-case x", repeats, 0,
       "idcard-lookup: 5 numbers: 5 valid, 0 not valid; 3 distinct, 3 of them would be looked up "
       "(and paid for)\n"},
      {"nothing worth paying for", faults, 1,
       "idcard-lookup: 5 numbers: 1 valid, 4 not valid; 3 distinct, 0 of them would be looked up "
       "(and paid for)\n"},
      {"many, each twice", many, 0,
       "idcard-lookup: 40000 numbers: 40000 valid, 0 not valid; 20000 distinct, 20000 of them "
       "would be looked up (and paid for)\n"},
      {"one number", std::string(kBeijing) + "\n", 0, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* form : {"--json", "--check"}) {
      const Outcome outcome = run({"--check", form, "-"}, row.input.c_str());
      EXPECT_EQ(outcome.status, row.status);
      EXPECT_EQ(outcome.err, row.summary);
    }
  }
}

// Far more output than one block: every block whole and in order, the last one written too; on
// a full disk or a closed output the first failed write ends the run, said in one line.
TEST_F(LookupProgramTest, CheckWritesInBlocksAndStopsAtTheFirstFailedWrite) {
  const int pairs = 2000;
  std::string input;
  std::string expected;
  for (int i = 0; i < pairs; ++i) {
    input += std::string(kBeijing) + "\n" + kShenzhen + "\n";
    expected += std::string(i > 0 ? "\n" : "") + kBeijing + " (line " + std::to_string(2 * i + 1) +
                ")\nform: 18 digits\ncheck character: 3, right\nbirth date: 1990-03-07\n"
                "sex: male\n\n" +
                kShenzhen + " (line " + std::to_string(2 * i + 2) +
                ")\nform: 18 digits\ncheck character: 5, right\nbirth date: 1988-12-12\n"
                "sex: female\n";
  }
  const Outcome whole = run({"--check", "-"}, input.c_str());
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, expected);

  const struct {
    const char* name;
    std::string outPath;
    std::string redirection;
    const char* reason;
  } rows[] = {
      {"a full disk", "/dev/full", "", "No space left on device"},
      {"closed", folder_.filePath("out"), ">&-", "Bad file descriptor"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    for (const char* source : {"-", "arguments"}) {
      const std::vector<std::string> arguments =
          source == std::string("-") ? std::vector<std::string>{"--check", "-"}
                                     : std::vector<std::string>{"--check", kBeijing, kShenzhen};
      const Outcome outcome =
          runTo(commandLine(arguments, input.c_str(), row.redirection), row.outPath);
      EXPECT_EQ(outcome.status, 4);
      const std::string said = std::string("idcard-lookup: cannot write to standard output (") +
                               row.reason + "): no further lookup\n";
      EXPECT_EQ(outcome.err, said);
    }
  }
}

// A table comes back with every row and cell as it was and the check's columns at its right,
// headed in the user's language, the sex as the service writes it in Chinese; the status is
// 0 only when every row is valid, 4 when the table cannot be written.
TEST_F(LookupProgramTest, CheckWritesATableBackWithItsColumns) {
  const std::string table =
      "姓名,身份证号码,电话\n"
      "张三,110101199003071233,1\n"
      "李四,110101199003071234,2,extra\n"
      "王五,110101900307123\n"
      "赵六,,4\n"
      "钱七, 11010519491231002x ,5\n";
  writeFile(folder_.filePath("people.csv"), table);
  writeFile(folder_.filePath("valid.csv"), std::string("号码\n") + kBeijing + "\n" + kShenzhen);
  const std::string age1990 = ageOf(19900307);
  const std::string age1949 = ageOf(19491231);
  const struct {
    const char* name;
    const char* input;
    const char* language;
    const char* output;
    int status;
    std::vector<std::string> rows;
  } rows[] = {
      {"English, CSV",
       "people.csv",
       "C.UTF-8",
       "out.csv",
       1,
       {"姓名|身份证号码|电话||valid|check character right|birthday|age|sex|18-digit form|note",
        "张三|110101199003071233|1||yes|yes|1990-03-07|" + age1990 + "|男|110101199003071233",
        "李四|110101199003071234|2|extra|no|no|1990-03-07|" + age1990 + "|男",
        "王五|110101900307123|||yes||1990-03-07|" + age1990 + "|男|110101199003071233",
        "赵六||4||no||||||the cell holds no number",
        "钱七| 11010519491231002x |5||yes|yes|1949-12-31|" + age1949 +
            "|女|11010519491231002X|blanks around it removed; a lower-case x made X"}},
      {"Chinese, .xlsx",
       "people.csv",
       "zh_CN.UTF-8",
       "out.xlsx",
       1,
       {"姓名|身份证号码|电话||有效|校验码正确|生日|年龄|性别|18 位号码|备注",
        "张三|110101199003071233|1||是|是|1990-03-07|" + age1990 + "|男|110101199003071233",
        "李四|110101199003071234|2|extra|否|否|1990-03-07|" + age1990 + "|男",
        "王五|110101900307123|||是||1990-03-07|" + age1990 + "|男|110101199003071233",
        "赵六||4||否||||||单元格中没有号码",
        "钱七| 11010519491231002x |5||是|是|1949-12-31|" + age1949 +
            "|女|11010519491231002X|已去掉前后空白; 已将小写 x 改为 X"}},
      {"every row valid",
       "valid.csv",
       "C.UTF-8",
       "valid-out.csv",
       0,
       {"号码|valid|check character right|birthday|age|sex|18-digit form|note",
        std::string(kBeijing) + "|yes|yes|1990-03-07|" + age1990 + "|男|" + kBeijing,
        std::string(kShenzhen) + "|yes|yes|1988-12-12|" + ageOf(19881212) + "|女|" + kShenzhen}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string output = folder_.filePath(row.output);
    const Outcome outcome =
        run({"--check", "-i", folder_.filePath(row.input), "-o", output}, nullptr, row.language);
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(rowTexts(output), row.rows);
  }
  // A table that cannot be written is a failure, said as such.
  const std::string nowhere = folder_.filePath("no-such-folder/out.csv");
  const Outcome unwritable = run({"--check", "-i", folder_.filePath("valid.csv"), "-o", nowhere});
  EXPECT_EQ(unwritable.status, 4);
  EXPECT_NE(unwritable.err.find("idcard-lookup: cannot write " + nowhere + "\n"), std::string::npos)
      << unwritable.err;
}

// A check of a text table loads no library of the lookups (libcurl, TLS) nor of the spreadsheet
// formats, which come in (libzip with libcrypto) only for a table that is a workbook.
TEST_F(LookupProgramTest, ACheckOfATextTableLoadsNeitherTheWebNorTheSpreadsheetLibraries) {
  writeFile(folder_.filePath("valid.csv"), std::string("号码\n") + kBeijing + "\n");
  ASSERT_EQ(
      run({"--check", "-i", folder_.filePath("valid.csv"), "-o", folder_.filePath("valid.xlsx")})
          .status,
      0);
  const char* const neverLoaded[] = {"libcurl", "libssl", "libQt"};
  const char* const sheetLibraries[] = {"libzip", "libexpat", "libxlsxwriter", "libfreexl",
                                        "libcrypto"};
  const struct {
    const char* name;
    const char* input;
    const char* output;
    bool sheets;
  } rows[] = {
      {"text to text", "valid.csv", "out.csv", false},
      {"workbook to text", "valid.xlsx", "out.csv", true},
      {"text to workbook", "valid.csv", "out.xlsx", true},
  };
  overrides_["LD_DEBUG"] = "libs";
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // The check's own output has a second column of numbers.
    const Outcome outcome = run({"--check", "--column", "A", "-i", folder_.filePath(row.input),
                                 "-o", folder_.filePath(row.output)});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    // The loader says "calling init: PATH" for each library it starts.
    ASSERT_NE(outcome.err.find("calling init:"), std::string::npos) << "no loader report";
    for (const char* library : neverLoaded) {
      EXPECT_EQ(outcome.err.find(std::string("/") + library), std::string::npos) << library;
    }
    for (const char* library : sheetLibraries) {
      EXPECT_EQ(outcome.err.find(std::string("/") + library) != std::string::npos, row.sheets)
          << library;
    }
  }
}

// Without -o a table's rows come as blocks or JSON lines naming each row.
TEST_F(LookupProgramTest, CheckPrintsATablesRows) {
  writeFile(folder_.filePath("people.csv"),
            std::string("姓名,身份证号码\n张三,") + kBeijing + "\n赵六,\n");
  const Outcome json = run({"--check", "--json", "-i", folder_.filePath("people.csv")});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.out,
            std::string("{\"number\":\"") + kBeijing +
                "\",\"row\":2,\"valid\":true,\"digits\":18,\"checkCharacter\":\"3\","
                "\"checkRight\":true,\"birthday\":\"1990-03-07\",\"sex\":\"male\"}\n"
                "{\"number\":\"\",\"row\":3,\"note\":\"the cell holds no number\",\"valid\":false,"
                "\"refused\":\"no-number\",\"message\":\"the cell holds no number\"}\n");
  const Outcome text = run({"--check", "-i", folder_.filePath("people.csv")});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.out, std::string(kBeijing) +
                          " (row 2)\nform: 18 digits\ncheck character: 3, right\n"
                          "birth date: 1990-03-07\nsex: male\n\n (row 3)\nthe cell holds no "
                          "number\n");
}

}  // namespace
}  // namespace idq::lookuptest
