// A long text table checked in chunks on several threads writes the bytes and says the summary
// of the same table checked on one.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/lookup/LookupCheck.h"
#include "app/lookup/LookupTable.h"
#include "app/lookup/LookupWords.h"
#include "tests/kit/NumberList.h"
#include "tests/kit/TemporaryFolder.h"

namespace idq {
namespace {

struct Checked {
  int status = -1;
  std::string file;
  std::string summary;
};

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string written(std::FILE* file) {
  std::string bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  return bytes;
}

// The table at `in` checked into `out` as the program does it, cut as `chunks` says; with
// `cells` Split the table is held whole as cells, the general path.
Checked check(const std::string& in, const std::string& out, const RecordChunks& chunks,
              TextCells cells = TextCells::Kept) {
  const LookupWords words(MessageLanguage::English);
  TableInput table;
  Checked checked;
  if (!readTableInput(in, "", "", words, cells, table)) return checked;
  std::FILE* blocks = std::tmpfile();
  std::FILE* said = std::tmpfile();
  checked.status =
      runTableCheck(std::move(table), out, OutputForm::Text, words, blocks, said, chunks);
  checked.summary = written(said);
  checked.file = fileBytes(out);
  std::fclose(blocks);
  std::fclose(said);
  return checked;
}

TEST(LookupCheckChunks, TextRowsGiveTheBytesAndSummaryOfTheWholeTable) {
  const std::string x = "11010519491231002X";
  const std::string lowerX = "11010519491231002x";
  // Quoted line breaks at every place a cut of one to five rows could fall, numbers repeated
  // within and across chunks (x and X as one), invalid and missing numbers, a blank line, rows
  // short and wide.
  const std::string tricky =
      "name,number,phone\r\n"
      "\"Li\r\nMing\",110101199003071233,1\r\n"
      "\"a,\"\"b\"\"\n\nc\"," +
      x +
      ",2\r\n"
      "Wang,110101199003071234,3\n"
      "\"\n\",abc,4\r\n"
      "\r\n"
      "Zhao,\"110101199003071233\",5,extra,cells\r\n"
      "\"Qian\r\n\",440304198812120025\r\n"
      "Sun," +
      lowerX +
      ",6\r\n"
      "Zhou,,7\r\n"
      "\"Wu\n\",abc,8\n"
      "Zheng,110101900307123,9\r\n"
      "Feng,101010199003071233,10\r\n"
      "\"\"\"\",110101900307123\r\n"
      // Blanks to clean, kept in the row's own cell (quoted again), and an ideographic space.
      "Qin, 110101199003071233 ,12\r\n"
      "Xu,\"\xE3\x80\x80"
      "440304198812120025\",13\r\n"
      "last,440304198812120025,\"11\n\"";
  // Long enough for the default cut, each number twice, the second time in a later chunk.
  std::string many = "name,number\n";
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 9000; ++i) {
      many += (i % 97 == 0 ? "\"a\nb\"," : "n,") + kit::distinctCardNumber(i) + "\n";
    }
  }
  const struct {
    const char* name;
    std::string table;
    std::vector<RecordChunks> cuts;
  } rows[] = {
      {"tricky records", tricky, {{4096, 1}, {1, 2}, {2, 3}, {3, 4}, {5, 2}, {1, 4}}},
      {"tricky records without a header",
       tricky.substr(tricky.find('\n') + 1),
       {{4096, 1}, {2, 4}, {4, 3}}},
      {"many, each twice", many, {{}, {4096, 1}, {4096, 4}, {1000, 3}}},
  };
  const kit::TemporaryFolder folder;
  const std::string in = folder.filePath("in.csv");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::ofstream(in, std::ios::binary | std::ios::trunc) << row.table;
    const Checked one = check(in, folder.filePath("one.csv"), {}, TextCells::Split);
    ASSERT_NE(one.status, -1);
    ASSERT_FALSE(one.file.empty());
    ASSERT_NE(one.summary.find("numbers:"), std::string::npos) << one.summary;
    for (const RecordChunks& cut : row.cuts) {
      SCOPED_TRACE(std::to_string(cut.rows) + " rows on " + std::to_string(cut.threads));
      const Checked chunked = check(in, folder.filePath("chunked.csv"), cut);
      EXPECT_EQ(chunked.status, one.status);
      EXPECT_EQ(chunked.summary, one.summary);
      EXPECT_TRUE(chunked.file == one.file);
    }
  }
  // A target that cannot be written fails alike, and leaves nothing.
  const std::string nowhere = folder.filePath("no/such/folder.csv");
  const Checked one = check(in, nowhere, {4096, 1});
  const Checked chunked = check(in, nowhere, {1000, 4});
  EXPECT_EQ(one.status, 4);
  EXPECT_EQ(chunked.status, one.status);
  EXPECT_EQ(chunked.summary, one.summary);
  EXPECT_NE(chunked.summary.find("no/such/folder.csv"), std::string::npos) << chunked.summary;
}

}  // namespace
}  // namespace idq
