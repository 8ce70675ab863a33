/*
 * Checks a JavaScript engine at two levels. The ScriptHost tests call the engine directly and
 * compare its values as strings made by describe(), in which quotes and angle brackets keep a
 * string, a missing result and the special values apart. The ScriptControlTest tests reach a
 * script engine by class name through the automation calls, asking for a result kind and then
 * reading automationStatus() to learn whether the call failed. Rows of a table run in order on one
 * engine, so globals set by one row are there for the next.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "json/DocumentScript.h"
#include "json/ScriptControl.h"
#include "json/ScriptHost.h"
#include "text/automation/AutomationCall.h"
#include "text/automation/AutomationObject.h"
#include "text/automation/AutomationRegistry.h"

namespace idq {
namespace {

// The value as the text conversion of a call would give it, in UTF-8; "<failed>" for none.
std::string describe(const std::optional<VariantValue>& value) {
  // An absent value has no type to ask for, so this comes before the switch.
  if (!value) return "<failed>";
  switch (value->type()) {
    case VariantType::Empty:
      return "<undefined>";
    case VariantType::Null:
      return "<null>";
    case VariantType::Truth:
      return value->asTruth() ? "<true>" : "<false>";
    case VariantType::Number:
      // std::to_string prints six decimals, which is why 1+1 is expected as "2.000000".
      return std::to_string(value->asNumber());
    case VariantType::String:
      return "'" + value->asString() + "'";
    case VariantType::Object: {
      VariantValue text;
      AutomationObject* object = value->asObject().get();
      // An object's text comes from reading its default member. That read can fail, as for
      // Object.create(null), which inherits no toString; this gives a result of its own rather
      // than an empty text.
      if (object == nullptr || !object->invoke(kDefaultMemberId, InvokeKind::PropertyGet, {}, text))
        return "<object without text>";
      return "<object " + text.asString() + ">";
    }
  }
  // Reached only by a type the switch does not list; without it such a value would run off the end
  // of the function.
  return "?";
}

TEST(ScriptHost, EvalGivesTheCompletionValue) {
  const auto host = ScriptHost::create();
  ASSERT_TRUE(host);
  struct Case {
    const char* code;
    const char* expected;
  };
  // Order matters here: "var x=1" has no completion value but leaves x behind, so the next row
  // raises it to 2 and gives 20. The for-in row expects 'b,a,', the order of insertion and not of
  // the alphabet. Over an empty object the loop body does not run, so there is no value to
  // complete with.
  const Case cases[] = {
      {"1+1", "2.000000"},
      {"'a'+'b'", "'ab'"},
      {"var x=1", "<undefined>"},
      {"x=x+1; x*10", "20.000000"},
      {"var ary=''; for (var key in {b:1,a:2}) {ary=ary+ key+','; }", "'b,a,'"},
      {"var ary=''; for (var key in {}) {ary=ary+ key+','; }", "<undefined>"},
      {"undeclared=3", "3.000000"},
      {"null", "<null>"},
      {"true", "<true>"},
      {"[1,'x']", "<object 1,x>"},
      {"({})", "<object [object Object]>"},
      {"Object.create(null)", "<object without text>"},
      {"'\xE4\xB8\xAD'", "'\xE4\xB8\xAD'"},
      {"throw new Error('x')", "<failed>"},
      {"1+", "<failed>"},
      {"undefinedName.x", "<failed>"},
  };
  // Taken once, before the first row, and compared after every row: code that throws or does not
  // parse must also leave the engine's stack at this height.
  const int top = host->stackTop();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(describe(host->eval(c.code)), c.expected);
    EXPECT_EQ(host->stackTop(), top);
  }
}

TEST(ScriptHost, AddCodeRunsInTheGlobalScope) {
  const auto host = ScriptHost::create();
  ASSERT_TRUE(host);
  const int top = host->stackTop();
  EXPECT_TRUE(host->addCode("function twice(n){return 2*n} var kept=4"));
  EXPECT_EQ(describe(host->eval("twice(kept)")), "8.000000");
  // A throw does not undo what ran before it: addCode reports failure, yet kept has gone from 4 to
  // 5.
  EXPECT_FALSE(host->addCode("kept=5; throw 1"));
  EXPECT_EQ(describe(host->eval("kept")), "5.000000");
  EXPECT_FALSE(host->addCode("function ("));
  EXPECT_EQ(host->stackTop(), top);
}

TEST(ScriptHost, EnginesDoNotShareGlobals) {
  const auto first = ScriptHost::create();
  const auto second = ScriptHost::create();
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(first->addCode("var da=1"));
  // typeof accepts an undeclared name without throwing, so the eval succeeds; the quotes in the
  // expected text show a string and not the undefined value.
  EXPECT_EQ(describe(second->eval("typeof da")), "'undefined'");
}

// The compiled script must leave an engine exactly as running its text does.
TEST(ScriptHost, CompiledScriptActsAsItsText) {
  const auto fromText = ScriptHost::create();
  const auto fromDump = ScriptHost::create();
  ASSERT_TRUE(fromText && fromDump);
  ASSERT_TRUE(fromText->addCode(documentScript()));
  ASSERT_TRUE(fromDump->loadDocumentScript());
  // The for-in probes also visit inherited enumerable properties, so a prototype method that is
  // enumerable in only one engine shows up. Probes leave globals such as g, k, o and a behind;
  // both engines run them in the same order, so the last probe can compare the full lists of
  // global names.
  const char* probes[] = {
      "var g=''; for (var k in this) g=g+k+','; g",
      "var o=''; for (var k in {a:1}) o=o+k+','; o",
      "var a=''; for (var k in [5]) a=a+k+','; a",
      "typeof get__count + String(get__count)",
      "get__count({a:1,b:2}) + ',' + get__count([1,2,3]) + ',' + get__count(null)",
      "typeof v",
      "JSON.stringify({a:[1,'x',null],b:true})",
      "JSON.parse('{\"a\":[1]}').a[0]",
      "typeof Date.prototype.toJSON + typeof String.prototype.toJSON",
      "({a:1}).toJSONString()",
      "'[7]'.parseJSON()[0]",
      "Object.prototype.toJSONString.length + Object.prototype.parseJSON.length",
      "Object.keys(Object.prototype).join()",
      "Object.getOwnPropertyNames(this).sort().join()",
  };
  for (const char* probe : probes) {
    SCOPED_TRACE(probe);
    const std::string expected = describe(fromText->eval(probe));
    // Without this, a probe that fails in both engines would compare equal and prove nothing.
    EXPECT_NE(expected, "<failed>");
    EXPECT_EQ(describe(fromDump->eval(probe)), expected);
  }
}

class ScriptControlTest : public testing::Test {
 protected:
  void SetUp() override {
    // Registration has to come before createObject, which finds the class by its name. It runs
    // again for each test in the process.
    registerScriptControlClass();
    ASSERT_TRUE(createObject(control_, ScriptControl::kClassName));
  }

  DispatchObject control_;
};

TEST_F(ScriptControlTest, RunsCodeOnlyInJavaScript) {
  // Until a language is set, Eval gives an empty text and a non-zero status.
  EXPECT_EQ(callMethod(control_, "Eval", Text("1+1"), ResultKind::Text).text, Text());
  EXPECT_NE(automationStatus(), 0);
  EXPECT_FALSE(writeProperty(control_, "Language", "VBScript"));
  EXPECT_TRUE(writeProperty(control_, "Language", "JavaScript"));
  EXPECT_EQ(callMethod(control_, "Language", std::span<const Text>(), ResultKind::Text).text,
            Text("JavaScript"));
  // The member is found as "eval" just as it is as "Eval".
  EXPECT_EQ(callMethod(control_, "eval", Text("1+1"), ResultKind::Text).text, Text("2"));
  // The two bytes in the quotes are one character to the engine: a.length is 1 below, while
  // reading a as text gives the same two bytes back.
  EXPECT_EQ(callMethod(control_, "AddCode", Text("var a='\xD6\xD0'"), ResultKind::Number).number,
            0);
  // A failed call also gives 0 as its number, so only the status shows that AddCode worked.
  EXPECT_EQ(automationStatus(), 0);
  EXPECT_EQ(callMethod(control_, "Eval", Text("a"), ResultKind::Text).text, Text("\xD6\xD0"));
  EXPECT_EQ(callMethod(control_, "Eval", Text("a.length"), ResultKind::Number).number, 1);
}

TEST_F(ScriptControlTest, ThrowingEvalGivesZeroValuesAndShowsNothing) {
  ASSERT_TRUE(writeProperty(control_, "Language", "JavaScript"));
  // Capturing starts after the fatal assertion above, since leaving the test early with it on
  // would keep later output hidden. The checks up to its end are EXPECTs, which do not return.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const Text script = "throw new Error('shown?')";
  EXPECT_EQ(callMethod(control_, "Eval", script, ResultKind::Text).text, Text());
  // Read right after its call, before the next call can set the status anew.
  EXPECT_NE(automationStatus(), 0);
  EXPECT_EQ(callMethod(control_, "Eval", script, ResultKind::Number).number, 0);
  EXPECT_NE(automationStatus(), 0);
  EXPECT_FALSE(callMethod(control_, "Eval", script, ResultKind::Truth).truth);
  EXPECT_NE(automationStatus(), 0);
  EXPECT_TRUE(callMethod(control_, "Eval", script, ResultKind::Variant).variant.isEmpty());
  EXPECT_NE(automationStatus(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ScriptControlTest, EvalResultsConvert) {
  ASSERT_TRUE(writeProperty(control_, "Language", "JavaScript"));
  struct Case {
    const char* code;
    const char* text;  // nullptr: the text read fails
    double number;
  };
  // Truth values convert to -1 and 0. A string that is no number, and an object, read as 0, while
  // '12' reads as 12. Null has no text and fails; undefined gives an empty text and succeeds.
  const Case cases[] = {
      {"'abc'", "abc", 0},  {"'12'", "12", 12},
      {"12", "12", 12},     {"0.1+0.2", "0.30000000000000004", 0.30000000000000004},
      {"true", "-1", -1},   {"false", "0", 0},
      {"null", nullptr, 0}, {"undefined", "", 0},
      {"[1,2]", "1,2", 0},  {"({a:1})", "[object Object]", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(callMethod(control_, "Eval", Text(c.code), ResultKind::Text).text, Text(c.text));
    // This is the status of the text read, so it must be checked before the number read below.
    EXPECT_EQ(automationStatus() != 0, c.text == nullptr);
    EXPECT_EQ(callMethod(control_, "Eval", Text(c.code), ResultKind::Number).number, c.number);
  }
}

}  // namespace
}  // namespace idq
