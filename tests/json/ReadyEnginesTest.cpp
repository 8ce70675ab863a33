// Documents that take engines set up ahead behave exactly as documents that set up their own:
// the same operations on the same texts give the same results, with supplies holding every
// number of ready engines.
#include <gtest/gtest.h>

#include <vector>

#include "json/JsonDocument.h"
#include "json/ReadyEngines.h"
#include "text/TextArray.h"
#include "text/TextOps.h"

namespace idq {
namespace {

// What one document answers: reads before and after each of two parses, with an edit between
// them that the second parse must not carry over.
struct Outcome {
  std::vector<Text> texts;
  std::vector<int> numbers;

  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Global scratch variables of the document script and of the reads; a fresh engine has none.
Text globalTypes(JsonDocument& document) {
  return document.GetText(
      "constructor.constructor('return typeof v + typeof ary + typeof key + typeof left')()");
}

void read(JsonDocument& document, Outcome& outcome) {
  static const char* const kPaths[] = {
      "result.cardNo", "result.sex",    "result.length", "result.birthday", "result.province",
      "result.city",   "result.region", "result.area",   "result.addrCode", "result",
      "list[1]",       "result.o.a",    "missing.path",  "['weird key']",   "result.t"};
  outcome.texts.push_back(globalTypes(document));
  outcome.texts.push_back(document.ToJson());
  for (const char* path : kPaths) {
    outcome.texts.push_back(document.GetText(path));
    outcome.texts.push_back(document.GetText(path, ValueForm::Json));
    outcome.numbers.push_back(static_cast<int>(document.GetType(path)));
    outcome.numbers.push_back(document.GetCount(path));
    outcome.numbers.push_back(document.Exists(path) ? 1 : 0);
  }
  TextArray names;
  outcome.numbers.push_back(document.GetMemberNames(names));
  for (const Text& name : names) outcome.texts.push_back(name);
  outcome.texts.push_back(globalTypes(document));
}

Outcome run(JsonDocument& document, const Text& first, const Text& second) {
  Outcome outcome;
  read(document, outcome);
  outcome.numbers.push_back(document.Parse(first) ? 1 : 0);
  read(document, outcome);
  document.SetValue("left", "over");
  const JsonDocument copy = document.Copy();
  outcome.numbers.push_back(document.Parse(second) ? 1 : 0);
  read(document, outcome);
  outcome.texts.push_back(JsonDocument(copy).GetText("left"));
  return outcome;
}

// A supply holding `ready` engines, at most ReadyEngines::kKept.
void fill(ReadyEngines& engines, std::size_t ready) {
  while (engines.readyCount() < ready && engines.prepareOne()) {
  }
}

TEST(ReadyEnginesDifferential, DocumentsOnReadyEnginesAnswerAsOthersDo) {
  struct Row {
    const char* name;
    Text first;
    Text second;
  };
  // GBK: 男 (C4 D0), 北京市 (B1 B1 BE A9 CA D0).
  const Row rows[] = {
      {"a card answer",
       "{\"result\":{\"cardNo\":\"110101199003071234\",\"sex\":\"\xC4\xD0\",\"length\":36,"
       "\"birthday\":\"1990-03-07\",\"province\":\"\xB1\xB1\xBE\xA9\xCA\xD0\",\"city\":\"c\","
       "\"region\":\"r\",\"area\":\"\",\"addrCode\":\"110101\",\"t\":true,\"o\":{\"a\":1}},"
       "\"list\":[1,\"two\"],\"weird key\":\"w\"}",
       "{\"result\":{\"cardNo\":\"2\"}}"},
      {"no result member", "{\"status\":\"01\"}", "[1,2,3]"},
      {"null then text", "null", "\"a string\""},
      {"empty then zero", "", "0"},
      {"cut object then false", "{", "false"},
      {"a script, not JSON", "(function(){left='ran';return 1})()", "{\"result\":null}"},
      {"a number field", "{\"result\":{\"cardNo\":1e21,\"sex\":-0.5}}", "{}"},
  };
  for (const Row& row : rows) {
    JsonDocument own;
    const Outcome expected = run(own, row.first, row.second);
    for (std::size_t ready = 0; ready <= ReadyEngines::kKept; ++ready) {
      SCOPED_TRACE(std::string(row.name) + ", engines ready: " + std::to_string(ready));
      ReadyEngines engines;
      fill(engines, ready);
      ASSERT_EQ(engines.readyCount(), ready);
      JsonDocument taking(engines);
      EXPECT_EQ(run(taking, row.first, row.second), expected);
      // Construction and the first Parse took what was ready; the second Parse made its own.
      EXPECT_EQ(engines.readyCount(), 0u);
    }
  }
}

TEST(ReadyEnginesDifferential, EachEngineIsHandedOutOnceAndUnused) {
  ReadyEngines engines;
  fill(engines, ReadyEngines::kKept);
  EXPECT_FALSE(engines.prepareOne()) << "no more than kKept are kept";
  JsonDocument first(engines);
  first.SetValue("x", "1");
  EXPECT_EQ(first.GetCount(), 1);
  JsonDocument second(engines);
  EXPECT_EQ(second.GetText("x"), Text());
  EXPECT_EQ(globalTypes(second), Text("undefinedundefinedundefinedundefined"));
  EXPECT_EQ(second.ToJson(), Text("{}"));
  // A copy shares its document's engine and takes from the same supply.
  fill(engines, 1);
  JsonDocument copy = first.Copy();
  EXPECT_TRUE(copy.Parse("{\"y\":2}"));
  EXPECT_EQ(engines.readyCount(), 0u);
  EXPECT_EQ(first.GetText("x"), Text("1"));
  EXPECT_EQ(copy.GetText("x"), Text());
  EXPECT_EQ(copy.GetText("y"), Text("2"));
}

// The engines a document lets go of, in Parse and at its end, wait in the supply until
// released there, at most kKept of them; an engine still shared by a copy lives on with it.
TEST(ReadyEnginesDifferential, EnginesLetGoOfEndInTheSupply) {
  ReadyEngines engines;
  {
    JsonDocument document(engines);
    document.SetValue("x", "1");
    const JsonDocument copy = document.Copy();
    EXPECT_TRUE(document.Parse("{}"));
    EXPECT_EQ(engines.retiredCount(), 1u);
    EXPECT_EQ(JsonDocument(copy).GetText("x"), Text("1"));
  }
  // Four references were given back (the parsing document's, the temporary's, the copy's and
  // the parsed engine's); the ones past kKept were released at once.
  EXPECT_EQ(engines.retiredCount(), ReadyEngines::kKept);
  while (engines.releaseRetired()) {
  }
  EXPECT_EQ(engines.retiredCount(), 0u);
  EXPECT_FALSE(engines.releaseRetired());
}

}  // namespace
}  // namespace idq
