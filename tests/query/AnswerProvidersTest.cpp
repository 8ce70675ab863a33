#include <gtest/gtest.h>

#include <string>

#include "app/query/AppState.h"
#include "app/query/CardQuery.h"
#include "app/query/JsonAnswerDocument.h"
#include "app/query/Utf8ToLocal.h"
#include "json/JsonDocument.h"
#include "tests/kit/QueryFakes.h"
#include "tests/kit/ShownTexts.h"
#include "text/TextOps.h"

namespace idq {
namespace {

using kit::FixedFetch;
using kit::FixedView;

TEST(Utf8ToLocal, Decodes) {
  struct Case {
    const char* name;
    Text utf8;
    Text local;
  };
  const Case cases[] = {
      {"two characters", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4"},
      {"ascii and json punctuation", "{\"a\":[1,2.5,true,null],\"b\":\"x\\\"y\"}",
       "{\"a\":[1,2.5,true,null],\"b\":\"x\\\"y\"}"},
      {"lone terminator", "", ""},
      {"one character leaves no buffer spaces", "\xE4\xB8\xAD", "\xD6\xD0"},
      {"one ascii character", "a", "a"},
      {"emoji",
       "a\xF0\x9F\x98\x80"
       "b",
       "a?b"},
      {"invalid byte",
       "a\xFF"
       "b",
       "a?b"},
      {"cut sequence at the end", "a\xE4\xB8", "a?"},
      {"trailing spaces stay", "a  ", "a  "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToLocal(c.utf8), c.local);
  }
  Utf8AnswerDecoding decoding;
  EXPECT_EQ(decoding.decode("\xE4\xB8\xAD"), Text("\xD6\xD0"));
}

const std::string kAnswer =
    "{\"error_code\":0,\"reason\":\"成功\",\"result\":{\"cardNo\":\"110101199003074514\","
    "\"sex\":\"男\",\"length\":36,\"birthday\":\"1990年03月07日\",\"province\":\"北京市\","
    "\"city\":\"市辖区\",\"region\":\"东城区\",\"area\":\"北京市东城区\","
    "\"addrCode\":\"110101\"}}";

TEST(AnswerDocument, NineReadsGiveGbkValues) {
  struct Case {
    const char* path;
    Text value;
  };
  const Case cases[] = {
      {"result.cardNo", "110101199003074514"},
      {"result.sex", "\xC4\xD0"},
      {"result.length", "36"},
      {"result.birthday",
       "1990\xC4\xEA"
       "03\xD4\xC2"
       "07\xC8\xD5"},
      {"result.province", "\xB1\xB1\xBE\xA9\xCA\xD0"},
      {"result.city", "\xCA\xD0\xCF\xBD\xC7\xF8"},
      {"result.region", "\xB6\xAB\xB3\xC7\xC7\xF8"},
      {"result.area", "\xB1\xB1\xBE\xA9\xCA\xD0\xB6\xAB\xB3\xC7\xC7\xF8"},
      {"result.addrCode", "110101"},
  };
  JsonAnswerDocumentFactory factory;
  const auto document = factory.construct();
  ASSERT_TRUE(document->Parse(Utf8ToLocal(Text(kAnswer))));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(document->GetText(c.path), c.value);
  }
}

struct QueryRun {
  Text label;
  bool noticed;
};

QueryRun runQuery(const std::string& body) {
  AppState state;
  fillConstantState(state, "0123456789abcdef0123456789abcdef", "https://id.example.test");
  FixedView view("110101199003074514");
  FixedFetch fetch{Bytes(body)};
  Utf8AnswerDecoding decoding;
  JsonAnswerDocumentFactory documents;
  CardQueryServices services{view, fetch, decoding, documents};
  CardQuery(state, services);
  return {view.shown, view.noticed};
}

const Text kHeading(kit::kHeadingGbk);

TEST(CardQueryEndToEnd, AnswerBecomesTheLabelText) {
  const Text expected(kit::shownGbk({
      "110101199003074514",
      "\xC4\xD0",  // 男
      "36",
      "1990\xC4\xEA"
      "03\xD4\xC2"
      "07\xC8\xD5",                                        // 1990年03月07日
      "\xB1\xB1\xBE\xA9\xCA\xD0",                          // 北京市
      "\xCA\xD0\xCF\xBD\xC7\xF8",                          // 市辖区
      "\xB6\xAB\xB3\xC7\xC7\xF8",                          // 东城区
      "\xB1\xB1\xBE\xA9\xCA\xD0\xB6\xAB\xB3\xC7\xC7\xF8",  // 北京市东城区
      "110101",
  }));
  const QueryRun run = runQuery(kAnswer);
  EXPECT_EQ(run.label, expected);
  EXPECT_FALSE(run.noticed);
}

TEST(CardQueryEndToEnd, AnswerThatIsNotJsonGivesTheHeading) {
  const QueryRun run = runQuery("<html>quota exceeded</html>");
  EXPECT_EQ(run.label, kHeading);
  EXPECT_FALSE(run.noticed);
}

TEST(CardQueryEndToEnd, EmptyAnswerOpensTheNotice) {
  const QueryRun run = runQuery("");
  EXPECT_EQ(run.label, kHeading);
  EXPECT_TRUE(run.noticed);
}

}  // namespace
}  // namespace idq
