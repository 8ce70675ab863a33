/*
 * Checks JsonDocument from the outside: JSON text goes in through Parse or an edit, and the result
 * is read back as text, numbers, types, counts or JSON. The values live in a script engine, so
 * many cases feed it text that would be valid script and then look in the engine for traces of it
 * having run. Copies share an engine, while parsing moves a document to another one, and both
 * effects are pinned here. The last tests take the script control's class out of the process-wide
 * registration, so they must put it back before they end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "json/JsonDocument.h"
#include "json/ScriptControl.h"
#include "text/TextOps.h"
#include "text/automation/AutomationRegistry.h"

namespace idq {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Text
// and outside the unnamed one. Printing the bytes as a quoted string makes control characters and
// GBK bytes readable in a failure message.
void PrintTo(const Text& text, std::ostream* out) { *out << testing::PrintToString(text.bytes()); }

namespace {

// GBK: "sex" holds 男 (C4 D0).
constexpr const char* kSample =
    "{\"result\":{\"cardNo\":\"1\",\"sex\":\"\xC4\xD0\",\"n\":18,\"t\":true,\"f\":false,"
    "\"z\":null,\"zero\":0,\"e\":\"\",\"s12\":\"12\",\"half\":0.5,\"big\":1e20,"
    "\"o\":{\"a\":\"x\"},\"arr\":[1,\"two\",3.5],\"eo\":{},\"ea\":[]},"
    "\"list\":[10,20,30],\"weird key\":\"w\"}";

// GoogleTest builds a new fixture for each test, so an edit made in one test cannot reach the
// sample another one reads.
class JsonDocumentTest : public testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test reads a sample that did
  // not parse.
  void SetUp() override { ASSERT_TRUE(document_.Parse(kSample)); }

  JsonDocument document_;
};

// The type of a global of the document's engine, read through the root's constructor.
Text globalType(JsonDocument& document, const char* name) {
  // The lookup needs an object at the root: a rejected Parse leaves null there, which has no
  // constructor to start from. This discards the document's contents, so callers must finish their
  // other checks first.
  document.Clear();
  // The constructor of {} is Object, and Object's own constructor is Function, which compiles the
  // string as a function body in global scope. typeof gives "undefined" for a name that was never
  // declared instead of throwing, so an unset global can be told from a failed read, which gives
  // an empty text.
  return document.GetText(concat("constructor.constructor('return typeof ", name, "')()"));
}

// The first documents of a process, made on several threads at once, each get an engine: none
// finds the script control's class half registered (a lookup list's workers do this).
int firstDocumentsOnThreadsAtOnce() {
  constexpr int kThreads = 8;
  // Both counters are changed by several threads at once, so they have to be atomic.
  std::atomic<int> ready{0};
  std::atomic<int> parsed{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ++ready;
      // A spin barrier: no thread goes on until all eight have counted themselves in, which makes
      // the constructors below overlap as closely as possible. Without it the first thread could
      // finish before the last one starts.
      while (ready < kThreads) {
      }
      JsonDocument document;
      if (document.Parse(Text("{\"a\":1}"))) ++parsed;
    });
  }
  // The threads hold references to the locals above, so they must be joined before this function
  // returns, and before parsed is read.
  for (std::thread& thread : threads) thread.join();
  // The result serves as a process exit code: 0 only if all eight parses succeeded, so 7 of 8
  // gives 1.
  return parsed == kThreads ? 0 : 1;
}

TEST(JsonDocumentParse, FirstDocumentsOnManyThreadsAtOnceAllParse) {
  // In this style GoogleTest starts the test program afresh for the child, instead of going on
  // from a forked copy. Each round therefore runs in a process where no earlier round has
  // registered anything.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A race may stay hidden in a single run, so the start is repeated in 20 separate processes.
  for (int round = 0; round < 20; ++round) {
    // Only the exit code decides: the empty pattern matches whatever the child writes to its error
    // stream.
    EXPECT_EXIT(std::exit(firstDocumentsOnThreadsAtOnce()), ::testing::ExitedWithCode(0), "")
        << "round " << round;
  }
}

TEST(JsonDocumentParse, Values) {
  struct Case {
    const char* name;
    Text text;
    bool parsed;
    Text json;  // ToJson afterwards
  };
  // A valid "null" gives the same answer as broken input: Parse returns false and the root prints
  // as null. The values 0 and false do count as parsed, so success does not depend on the value
  // being truthy. The last two rows are valid script but not JSON, and must be refused.
  const Case cases[] = {
      {"object", "{\"result\":{\"cardNo\":\"1\"}}", true, "{\"result\":{\"cardNo\":\"1\"}}"},
      {"zero", "0", true, "0"},
      {"false", "false", true, "false"},
      {"string", "\"ab\"", true, "\"ab\""},
      {"array with spaces", " [1, 2] ", true, "[1,2]"},
      {"null", "null", false, "null"},
      {"empty", "", false, "null"},
      {"cut object", "{", false, "null"},
      {"single-quoted string", "'ab'", false, "null"},
      {"function call", "(function(){return 1})()", false, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument document;
    EXPECT_EQ(document.Parse(c.text), c.parsed);
    EXPECT_EQ(document.ToJson(), c.json);
    // The first letter picks out the "object" row, the only name starting with o. The other rows
    // have no result.cardNo and expect an empty text, whether they parsed or not.
    EXPECT_EQ(document.GetText("result.cardNo"), Text(c.parsed && c.name[0] == 'o' ? "1" : ""));
  }
}

// Texts built to end the literal early and run what follows, each with the text it comes
// back as: a byte that begins no GBK character becomes "?". A lead byte without a valid second
// byte must not swallow the backslash of the escape after it.
struct Breakout {
  Text text;
  Text back;
};
// Whether a lead byte keeps its neighbour decides each row. 81 before a quote has no valid second
// byte, so it alone becomes "?" and the quote still needs escaping. 81 5C is one complete
// character, so its 5C must come back as half of that character and not as a backslash. A2 A0
// turns into a single "?", and an 81 at the very end, with nothing after it, becomes "?" too.
const Breakout kBreakouts[] = {
    {"'+(canary=1)+'", "'+(canary=1)+'"},
    {"');canary=1;//", "');canary=1;//"},
    {"\\');canary=1;//", "\\');canary=1;//"},
    {"\\\\');canary=1;//", "\\\\');canary=1;//"},
    {"\r');canary=1;//", "\r');canary=1;//"},
    {"\n');canary=1;//", "\n');canary=1;//"},
    {"\"');canary=1;//\"", "\"');canary=1;//\""},
    {"\x81');canary=1;//", "?');canary=1;//"},
    {"\x81';canary=1;//", "?';canary=1;//"},
    {"\x81\\');canary=1;//", "\x81\\');canary=1;//"},
    {"\x81\r\n');canary=1;//", "?\r\n');canary=1;//"},
    {"\xA2\xA0');canary=1;//", "?');canary=1;//"},
    {"\xFF');canary=1;//", "?');canary=1;//"},
    {"\xFF';canary=1;//", "?';canary=1;//"},
    {"\x80');canary=1;//", "\x80');canary=1;//"},
    {"\xD6\xD0');canary=1;//\x81", "\xD6\xD0');canary=1;//?"},
};

TEST(JsonDocumentParse, CallerTextNeverRuns) {
  for (const Breakout& breakout : kBreakouts) {
    SCOPED_TRACE(breakout.text.bytes());
    JsonDocument document;
    // Only the one that is a JSON string parses, and then as that string.
    const bool jsonString = breakout.text.byteAt(0) == '"';
    EXPECT_EQ(document.Parse(breakout.text), jsonString);
    if (jsonString) {
      // An empty path names no member, so it reads as empty even though the root is a string.
      EXPECT_EQ(document.GetText(""), Text());
      EXPECT_EQ(document.ToJson(), breakout.text);
    }
    // Had the text escaped its literal, canary would be a global holding 1 and this would read
    // "number".
    EXPECT_EQ(globalType(document, "canary"), Text("undefined"));
  }
  JsonDocument document;
  // A bare assignment needs no quote to break out of; it would run if the text were evaluated
  // before being checked as JSON.
  EXPECT_FALSE(document.Parse("canary=1"));
  EXPECT_EQ(globalType(document, "canary"), Text("undefined"));
}

TEST(JsonDocumentParse, ValuesComeBackAsGiven) {
  JsonDocument document;
  // One document serves all rows; globalType clears it at the end of each, so the next row starts
  // from an empty object.
  for (const Breakout& breakout : kBreakouts) {
    SCOPED_TRACE(breakout.text.bytes());
    document.SetValue("a", breakout.text);
    EXPECT_EQ(document.GetText("a"), breakout.back);
    // Most of these texts are not JSON here, so the outcome of the next four edits is left
    // unchecked. What matters is that none of the routes into the engine runs the text.
    document.SetValue("b", concat("{\"v\":", breakout.text, "}"), ValueForm::Json);
    document.SetJson("b", breakout.text);
    document.Append(breakout.text, "c");
    document.SetRoot(breakout.text, ValueForm::Json);
    EXPECT_EQ(globalType(document, "canary"), Text("undefined"));
  }
  // Mixes the characters that need escaping with two GBK characters, the second of which ends in
  // the backslash byte 5C. Escaping that byte by itself would change the text.
  const Text plain = "a'b\\c\nd\re\xD6\xD0\x81\x5C";
  document.SetValue("a", plain);
  EXPECT_EQ(document.GetText("a"), plain);
}

TEST(JsonDocumentParse, CopiesShareAnEngineAndDocumentsDoNot) {
  JsonDocument first;
  first.SetValue("x", "1");
  // Copy duplicates the handle and not the values, so the write of y through the copy below shows
  // up in first as well.
  JsonDocument copy = first.Copy();
  EXPECT_EQ(copy.GetText("x"), Text("1"));
  copy.SetValue("y", "2");
  EXPECT_EQ(first.GetText("y"), Text("2"));
  // Parse gives first another engine instead of overwriting the shared one, which is why the copy
  // still reads the old "1".
  EXPECT_TRUE(first.Parse("{\"x\":\"new\"}"));
  EXPECT_EQ(first.GetText("x"), Text("new"));
  EXPECT_EQ(copy.GetText("x"), Text("1"));

  JsonDocument other;
  EXPECT_EQ(other.GetText("x"), Text());
  EXPECT_EQ(other.ToJson(), Text("{}"));
  // Assignment shares in the same way as Copy: other drops its own empty object and reads the x of
  // the copy.
  other = copy;
  EXPECT_EQ(other.GetText("x"), Text("1"));
}

// A subclass that changes how types and numbers are read changes GetText with them: the
// operations call each other through the table.
class FixedNumberDocument final : public JsonDocument {
 public:
  JsonType GetType(const Text& /*path*/) override { return JsonType::Number; }
  double GetNumber(const Text& /*path*/) override { return 42; }
};

TEST(JsonDocumentParse, OperationsCallEachOtherThroughTheTable) {
  FixedNumberDocument document;
  // Stores a real string, so the 42 below can only come from the overrides. GetText asks GetType,
  // is told Number, and formats what GetNumber returns; the Json form consults neither and still
  // gives the stored string in quotes.
  document.SetValue("x", "text");
  EXPECT_EQ(document.GetText("x"), Text("42"));
  EXPECT_EQ(document.GetText("x", ValueForm::Json), Text("\"text\""));
}

TEST_F(JsonDocumentTest, GetText) {
  struct Case {
    const char* path;
    ValueForm form;
    Text expected;
  };
  // Booleans read as -1 and 0, while null, a missing member, an empty string and a malformed path
  // all read as empty text. A caller who must tell these apart needs GetType or the Json form,
  // which quotes strings. Names that are not plain identifiers are reached with brackets and
  // quotes.
  const Case cases[] = {
      {"result.cardNo", ValueForm::Text, "1"},
      {"result.missing", ValueForm::Text, ""},
      {"nothing.cardNo", ValueForm::Text, ""},
      {"", ValueForm::Text, ""},
      {"result.sex", ValueForm::Text, "\xC4\xD0"},
      {"result.n", ValueForm::Text, "18"},
      {"result.half", ValueForm::Text, "0.5"},
      {"result.big", ValueForm::Text, "1e+020"},
      {"result.t", ValueForm::Text, "-1"},
      {"result.f", ValueForm::Text, "0"},
      {"result.z", ValueForm::Text, ""},
      {"result.e", ValueForm::Text, ""},
      {"result.o", ValueForm::Text, "[object Object]"},
      {"result.arr", ValueForm::Text, "1,two,3.5"},
      {"list[1]", ValueForm::Text, "20"},
      {"['weird key']", ValueForm::Text, "w"},
      {"[\"list\"][2]", ValueForm::Text, "30"},
      {"result.cardNo", ValueForm::Json, "\"1\""},
      {"result.o", ValueForm::Json, "{\"a\":\"x\"}"},
      {"result.missing", ValueForm::Json, ""},
      {"['list']", ValueForm::Json, "[10,20,30]"},
      {"result.(", ValueForm::Text, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(document_.GetText(c.path, c.form), c.expected);
  }
}

TEST_F(JsonDocumentTest, GetTypeCountExistsNumber) {
  struct Case {
    const char* path;
    JsonType type;
    int count;
    bool exists;
    double number;
  };
  // A null member and a missing one look alike: type Null, count -2, not existing. When the parent
  // is missing too, the type is Unknown and the count 0. Zero, false and the empty string do
  // exist. Text converts to a number where it can, so "12" gives 12 and a GBK word gives 0.
  const Case cases[] = {
      {"result.cardNo", JsonType::String, 0, true, 1},
      {"result.s12", JsonType::String, 0, true, 12},
      {"result.sex", JsonType::String, 0, true, 0},
      {"result.e", JsonType::String, 0, true, 0},
      {"result.n", JsonType::Number, 0, true, 18},
      {"result.zero", JsonType::Number, 0, true, 0},
      {"result.t", JsonType::Boolean, 0, true, -1},
      {"result.f", JsonType::Boolean, 0, true, 0},
      {"result.z", JsonType::Null, -2, false, 0},
      {"result.missing", JsonType::Null, -2, false, 0},
      {"nothing.missing", JsonType::Unknown, 0, false, 0},
      {"result", JsonType::Object, 15, true, 0},
      {"result.o", JsonType::Object, 1, true, 0},
      {"result.eo", JsonType::Object, 0, true, 0},
      {"result.arr", JsonType::Array, 3, true, 0},
      {"result.ea", JsonType::Array, 0, true, 0},
      {"constructor", JsonType::Unknown, 0, true, 0},
      {"[0]", JsonType::Unknown, -2, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(document_.GetType(c.path), c.type);
    // What a count of a string, number or function gives depends on the engine.
    const bool counted = c.type != JsonType::String && c.type != JsonType::Number &&
                         c.type != JsonType::Boolean && std::string_view(c.path) != "constructor";
    // For the rows skipped here, the 0 in the count column is only a filler.
    if (counted) {
      EXPECT_EQ(document_.GetCount(c.path), c.count);
    }
    EXPECT_EQ(document_.Exists(c.path), c.exists);
    EXPECT_EQ(document_.GetNumber(c.path), c.number);
  }
  // Without a path these calls look at the root, whose three members are result, list and the
  // weird key.
  EXPECT_EQ(document_.GetType(), JsonType::Object);
  EXPECT_EQ(document_.GetCount(), 3);
  EXPECT_EQ(document_.GetCount("['list']"), 3);

  JsonDocument array;
  ASSERT_TRUE(array.Parse("[\"a\",\"b\"]"));
  EXPECT_EQ(array.GetType(), JsonType::Array);
  EXPECT_EQ(array.GetCount(), 2);
  EXPECT_EQ(array.GetElementText(0), Text("a"));
  EXPECT_EQ(array.GetText("[1]"), Text("b"));
}

TEST_F(JsonDocumentTest, Elements) {
  struct Case {
    int index;
    const char* path;
    ValueForm form;
    Text expected;
  };
  // The list has three elements, so -1 and 3 lie just outside it on either side. Both read as
  // empty, and so does an element of a missing array.
  const Case cases[] = {
      {-1, "list", ValueForm::Text, ""},         {3, "list", ValueForm::Text, ""},
      {0, "list", ValueForm::Text, "10"},        {1, "result.arr", ValueForm::Text, "two"},
      {2, "result.arr", ValueForm::Text, "3.5"}, {1, "result.arr", ValueForm::Json, "\"two\""},
      {0, "missing", ValueForm::Text, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path << "[" << c.index << "]");
    EXPECT_EQ(document_.GetElementText(c.index, c.path, c.form), c.expected);
  }
}

TEST_F(JsonDocumentTest, SubDocumentsAreIndependentCopies) {
  // Unlike Copy, GetObject separates the values: the change to sub below must not reach the
  // document it came from.
  JsonDocument sub = document_.GetObject("result.o");
  EXPECT_EQ(sub.GetText("a"), document_.GetText("result.o.a"));
  sub.SetValue("a", "changed");
  EXPECT_EQ(sub.GetText("a"), Text("changed"));
  EXPECT_EQ(document_.GetText("result.o.a"), Text("x"));

  // A missing member still gives a usable document; its root is null, so reads on it give empty
  // results.
  JsonDocument missing = document_.GetObject("result.missing");
  EXPECT_EQ(missing.GetText("a"), Text());
  EXPECT_FALSE(missing.Exists("a"));
  EXPECT_EQ(missing.GetType(), JsonType::Null);

  JsonDocument bracketed = document_.GetObject("['list']");
  EXPECT_EQ(bracketed.ToJson(), Text("[10,20,30]"));
  JsonDocument element = document_.GetElementObject(2, "result.arr");
  EXPECT_EQ(element.ToJson(), Text("3.5"));
  JsonDocument outside = document_.GetElementObject(-1, "list");
  EXPECT_EQ(outside.GetType(), JsonType::Null);
}

TEST_F(JsonDocumentTest, GetJsonAndToJson) {
  EXPECT_EQ(document_.GetJson("result.arr"), Text("[1,\"two\",3.5]"));
  EXPECT_EQ(document_.GetJson("result.missing"), Text());
  EXPECT_EQ(document_.GetJson("[0]"), Text());
  JsonDocument fresh;
  EXPECT_EQ(fresh.ToJson(), Text("{}"));
}

// Builds a document from JSON, runs one edit and gives the JSON it leaves.
struct EditCase {
  const char* name;
  const char* before;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  void (*edit)(JsonDocument&);
  const char* after;
};

TEST(JsonDocumentEdit, Edits) {
  // Text that is not valid JSON must leave the document as it was. This matters most for Append,
  // which replaces a target that is not an array with a new one: appending "v" to {"b":1} leaves
  // ["v"], so the text has to be checked before the old value is dropped. An empty text differs by
  // call: SetValue in Json form stores {}, while SetJson changes nothing. RemoveElement(-1) takes
  // the last element, and 1e308 * 10 overflows to infinity, which SetNumber refuses.
  const EditCase cases[] = {
      {"set value", "{}", [](JsonDocument& d) { d.SetValue("a", "x"); }, "{\"a\":\"x\"}"},
      {"set value as json", "{}", [](JsonDocument& d) { d.SetValue("a", "[1]", ValueForm::Json); },
       "{\"a\":[1]}"},
      {"set empty value as json", "{}",
       [](JsonDocument& d) { d.SetValue("a", "", ValueForm::Json); }, "{\"a\":{}}"},
      {"set value not json", "{\"a\":1}",
       [](JsonDocument& d) { d.SetValue("a", "{", ValueForm::Json); }, "{\"a\":1}"},
      {"set value through a missing member", "{}",
       [](JsonDocument& d) { d.SetValue("result.sex", "x"); }, "{}"},
      {"set json", "{\"a\":1}", [](JsonDocument& d) { d.SetJson("a", "{\"b\":null}"); },
       "{\"a\":{\"b\":null}}"},
      {"set json not json", "{\"a\":1}", [](JsonDocument& d) { d.SetJson("a", "{"); }, "{\"a\":1}"},
      {"set json empty", "{\"a\":1}", [](JsonDocument& d) { d.SetJson("a", ""); }, "{\"a\":1}"},
      {"set number", "{}", [](JsonDocument& d) { d.SetNumber("a", 2.5); }, "{\"a\":2.5}"},
      {"set number infinite", "{\"a\":1}", [](JsonDocument& d) { d.SetNumber("a", 1e308 * 10); },
       "{\"a\":1}"},
      {"append to missing", "{}", [](JsonDocument& d) { d.Append("v", "a"); }, "{\"a\":[\"v\"]}"},
      {"append to object member", "{\"a\":{\"b\":1}}", [](JsonDocument& d) { d.Append("v", "a"); },
       "{\"a\":[\"v\"]}"},
      {"append to object root", "{\"b\":1}", [](JsonDocument& d) { d.Append("v"); }, "[\"v\"]"},
      {"append to array", "[1]", [](JsonDocument& d) { d.Append("v"); }, "[1,\"v\"]"},
      {"append json", "[]", [](JsonDocument& d) { d.Append("5", "", ValueForm::Json); }, "[5]"},
      {"append text", "[]", [](JsonDocument& d) { d.Append("5"); }, "[\"5\"]"},
      {"append through missing", "{}", [](JsonDocument& d) { d.Append("5", "a.b"); }, "{}"},
      {"append not json to object member", "{\"a\":{\"b\":1}}",
       [](JsonDocument& d) { d.Append("not json", "a", ValueForm::Json); }, "{\"a\":{\"b\":1}}"},
      {"append not json to object root", "{\"b\":1}",
       [](JsonDocument& d) { d.Append("{", "", ValueForm::Json); }, "{\"b\":1}"},
      {"append not json to missing", "{}",
       [](JsonDocument& d) { d.Append("[1", "a", ValueForm::Json); }, "{}"},
      {"remove first element", "[1,2,3]", [](JsonDocument& d) { d.RemoveElement(0); }, "[2,3]"},
      {"remove last element", "[1,2,3]", [](JsonDocument& d) { d.RemoveElement(-1); }, "[1,2]"},
      {"remove element of object", "{\"a\":1}", [](JsonDocument& d) { d.RemoveElement(0); },
       "{\"a\":1}"},
      {"set element of object", "{}", [](JsonDocument& d) { d.SetElement(3, "v"); },
       "{\"3\":\"v\"}"},
      {"set element as json", "[0,0]",
       [](JsonDocument& d) { d.SetElement(1, "true", ValueForm::Json); }, "[0,true]"},
      {"set element not json", "[0,0]",
       [](JsonDocument& d) { d.SetElement(1, "tru", ValueForm::Json); }, "[0,0]"},
      {"remove member", "{\"result\":{\"sex\":1,\"a\":2}}",
       [](JsonDocument& d) { d.RemoveMember("result.sex"); }, "{\"result\":{\"a\":2}}"},
      {"remove missing member", "{}", [](JsonDocument& d) { d.RemoveMember("a.b"); }, "{}"},
      {"reset boolean code", "[1]", [](JsonDocument& d) { d.Reset(JsonType::Boolean); }, "[1]"},
      {"reset null code", "[1]", [](JsonDocument& d) { d.Reset(JsonType::Null); }, "{}"},
      {"reset object", "[1]", [](JsonDocument& d) { d.Reset(JsonType::Object); }, "{}"},
      {"reset array", "{\"a\":1}", [](JsonDocument& d) { d.Reset(JsonType::Array); }, "[]"},
      {"reset other code", "[1]", [](JsonDocument& d) { d.Reset(static_cast<JsonType>(3)); },
       "[1]"},
      {"set root", "{}", [](JsonDocument& d) { d.SetRoot("x"); }, "\"x\""},
      {"set root as json", "{}", [](JsonDocument& d) { d.SetRoot("[1]", ValueForm::Json); }, "[1]"},
      {"set root not json", "{\"a\":1}", [](JsonDocument& d) { d.SetRoot("{", ValueForm::Json); },
       "{\"a\":1}"},
      {"clear", "[1,2]", [](JsonDocument& d) { d.Clear(); }, "{}"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument document;
    // Stops at a starting text that does not parse, since the edit would then run on a null root.
    // The text "null" cannot be used as a start for the same reason.
    ASSERT_TRUE(document.Parse(c.before));
    c.edit(document);
    EXPECT_EQ(document.ToJson(), Text(c.after));
  }
}

TEST(JsonDocumentEdit, ReadsAfterEdits) {
  JsonDocument document;
  document.SetValue("a", "", ValueForm::Json);
  EXPECT_EQ(document.GetType("a"), JsonType::Object);
  // The same "5" is stored as a number in Json form and as a string by default. Each call also
  // creates the array it appends to.
  document.Append("5", "n", ValueForm::Json);
  document.Append("5", "s");
  EXPECT_EQ(document.GetType("n[0]"), JsonType::Number);
  EXPECT_EQ(document.GetType("s[0]"), JsonType::String);
  document.Reset(JsonType::Array);
  EXPECT_EQ(document.GetCount(), 0);
  EXPECT_EQ(document.GetType(), JsonType::Array);
}

TEST(JsonDocumentEdit, MemberNames) {
  struct Case {
    const char* name;
    const char* json;
    const char* path;
    std::vector<Text> names;
  };
  // A name holding a comma comes back in pieces, so {"x,y":1} gives two names and a count of 2.
  // The endings toJSONString and parseJSON are cut off, and a path that leads nowhere gives no
  // names.
  const Case cases[] = {
      {"object in making order", "{\"b\":1,\"a\":2}", "", {"b", "a"}},
      {"array", "[5,6]", "", {"0", "1"}},
      {"empty object", "{}", "", {}},
      {"missing member", "{}", "a", {}},
      {"through missing member", "{}", "a.b", {}},
      {"member", "{\"o\":{\"x\":1}}", "o", {"x"}},
      {"name with a comma", "{\"x,y\":1}", "", {"x", "y"}},
      {"name ending in toJSONString", "{\"xtoJSONString\":1}", "", {"x"}},
      {"name ending in parseJSON", "{\"yparseJSON\":1}", "", {"y"}},
      {"gbk name", "{\"\xD6\xD0\":1}", "", {"\xD6\xD0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    JsonDocument document;
    ASSERT_TRUE(document.Parse(c.json));
    TextArray names;
    // The array must be emptied before it is filled; otherwise this entry would still stand in
    // front of the names found.
    names.append("stale");
    EXPECT_EQ(document.GetMemberNames(names, c.path), static_cast<int>(c.names.size()));
    EXPECT_EQ(std::vector<Text>(names.begin(), names.end()), c.names);
    // The scratch text is dropped from the engine.
    EXPECT_EQ(document.GetText("constructor.constructor('return ary')()"), Text());
  }
}

TEST(JsonDocumentWithoutEngine, ZeroValuesEverywhere) {
  // Registering first makes sure there is something to remove, whichever tests ran before.
  registerScriptControlClass();
  ASSERT_TRUE(unregisterAutomationClass(ScriptControl::kClassName));
  {
    JsonDocument document;
    EXPECT_FALSE(document.Parse("{\"a\":1}"));
    EXPECT_EQ(document.GetText("a"), Text());
    EXPECT_EQ(document.GetText("a", ValueForm::Json), Text());
    EXPECT_EQ(document.GetNumber("a"), 0);
    EXPECT_EQ(document.GetJson("a"), Text());
    // Empty text, and not "{}" as a fresh document gives, tells that there is no engine at all.
    EXPECT_EQ(document.ToJson(), Text());
    EXPECT_EQ(document.GetCount("a"), 0);
    EXPECT_FALSE(document.Exists("a"));
    EXPECT_EQ(document.GetType("a"), JsonType::Unknown);
    EXPECT_EQ(document.GetElementText(0), Text());
    TextArray names;
    EXPECT_EQ(document.GetMemberNames(names), 0);
    EXPECT_EQ(names.count(), 0);
    // Edits have nothing to act on here; they must simply return.
    document.SetValue("a", "x");
    document.Append("x");
    document.Clear();
    EXPECT_EQ(document.GetObject("a").ToJson(), Text());
    JsonDocument copy = document.Copy();
    EXPECT_EQ(copy.GetText("a"), Text());
  }
  // The registration belongs to the whole process, so tests that run later in it would get no
  // engine without this.
  registerScriptControlClass();
  JsonDocument restored;
  EXPECT_TRUE(restored.Parse("{\"a\":1}"));
}

TEST(JsonDocumentWithoutEngine, FailedCreationKeepsTheEngineHeld) {
  registerScriptControlClass();
  // Has to be created while the class is still registered, so that it holds an engine when
  // creation starts to fail.
  JsonDocument document;
  document.SetValue("a", "kept");
  ASSERT_TRUE(unregisterAutomationClass(ScriptControl::kClassName));
  document.SetUpEngine();
  // Set-up ran its script and its empty object on the engine it still holds.
  EXPECT_EQ(document.ToJson(), Text("{}"));
  // Parse, unlike SetUpEngine, does not fall back on the engine held: it fails, and the empty text
  // below is what a document without an engine gives.
  EXPECT_FALSE(document.Parse("{\"a\":1}"));
  EXPECT_EQ(document.ToJson(), Text());
  registerScriptControlClass();
}

}  // namespace
}  // namespace idq
