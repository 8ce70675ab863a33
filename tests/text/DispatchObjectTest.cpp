#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "text/automation/AutomationCall.h"
#include "text/automation/AutomationObject.h"
#include "text/automation/AutomationRegistry.h"
#include "text/automation/DispatchObject.h"
#include "text/automation/VariantValue.h"

namespace idq {
namespace {

// A class with a property, a variable, methods and a variable-argument method; it records
// what was called so that tests can see which member a name bound to.
class Recorder final : public AutomationObject {
 public:
  enum Member : int {
    kValue = 1,
    kCount = 2,
    kEcho = 3,
    kFail = 4,
    kGive = 5,
    kJoin = 6,
    kKinds = 7,
    kTarget = 8
  };

  explicit Recorder(bool* destroyed = nullptr) : destroyed_(destroyed) {}
  ~Recorder() override {
    if (destroyed_ != nullptr) *destroyed_ = true;
  }

  std::optional<MemberDescription> bind(std::string_view name, InvokeKind kind) const override {
    MemberDescription member;
    // "Kinds:" then the letters of the kinds the name binds under: Function, property Get,
    // property Put, property Put by reference.
    if (name.substr(0, 6) == "Kinds:") {
      const char letter = "FGPR"[static_cast<int>(kind)];
      if (name.find(letter, 6) == std::string_view::npos) return std::nullopt;
      member.memberId = kKinds;
      member.invokeKind = kind;
      member.parameterCount = 1;
      return member;
    }
    // A variable of object type is written by reference, one of another type by value.
    if ((name == "Target" || name == "Count") && kind == InvokeKind::PropertyPut) {
      member.memberId = name == "Target" ? kTarget : kCount;
      member.form = MemberForm::Variable;
      member.variableType = name == "Target" ? VariantType::Object : VariantType::Number;
      return member;
    }
    if (name == "Value" && (kind == InvokeKind::PropertyGet || kind == InvokeKind::PropertyPut)) {
      member.memberId = kValue;
      member.invokeKind = kind;
      member.parameterCount = kind == InvokeKind::PropertyPut ? 1 : 0;
      return member;
    }
    if (name == "Count" && kind == InvokeKind::PropertyGet) {
      member.memberId = kCount;
      member.form = MemberForm::Variable;
      member.variableType = VariantType::Number;
      return member;
    }
    if (kind != InvokeKind::Function) return std::nullopt;
    member.parameterCount = 1;
    if (name == "Echo") {
      member.memberId = kEcho;
    } else if (name == "Fail") {
      member.memberId = kFail;
    } else if (name == "Give") {
      member.memberId = kGive;
      member.parameterCount = 0;
    } else if (name == "Join") {
      member.memberId = kJoin;
      member.parameterCount = 0;
      member.argumentList = ArgumentList::Variable;
    } else {
      return std::nullopt;
    }
    return member;
  }

  bool invoke(int memberId, InvokeKind kind, std::span<const VariantValue> arguments,
              VariantValue& result) override {
    calls.push_back(memberId);
    kinds.push_back(kind);
    switch (memberId) {
      case kKinds:
        return true;
      case kTarget:
        return kind == InvokeKind::PropertyPutRef;
      case kValue:
        if (kind == InvokeKind::PropertyPut) {
          value = arguments[0].asString();
        } else {
          result = VariantValue::string(value);
        }
        return true;
      case kCount:
        result = VariantValue::number(static_cast<double>(calls.size()));
        return kind == InvokeKind::PropertyGet || kind == InvokeKind::PropertyPut;
      case kEcho:
        if (!arguments.empty()) result = arguments[0];
        return true;
      case kGive:
        result = next;
        return true;
      case kJoin: {
        std::string joined;
        for (const VariantValue& argument : arguments) joined += argument.asString();
        result = VariantValue::string(joined);
        return true;
      }
      default:
        return false;
    }
  }

  std::string value;
  VariantValue next;
  std::vector<int> calls;
  std::vector<InvokeKind> kinds;

 private:
  bool* destroyed_;
};

constexpr const char* kClass = "Test.Recorder";
const std::span<const Text> kNoArguments;

class DispatchObjectTest : public testing::Test {
 protected:
  void SetUp() override {
    registerAutomationClass(kClass, [this]() -> std::shared_ptr<AutomationObject> {
      auto made = std::make_shared<Recorder>(&destroyed_);
      last_ = made.get();
      return made;
    });
    ASSERT_TRUE(createObject(object_, kClass));
  }
  void TearDown() override { unregisterAutomationClass(kClass); }

  DispatchObject object_;
  Recorder* last_ = nullptr;
  bool destroyed_ = false;
};

TEST_F(DispatchObjectTest, EmptyHolderGivesZeroValues) {
  const DispatchObject empty;
  EXPECT_TRUE(isEmptyObject(empty));
  const CallResult text = callMethod(empty, "Echo", Text("x"), ResultKind::Text);
  EXPECT_EQ(text.text, Text());
  EXPECT_NE(automationStatus(), 0);
  EXPECT_EQ(callMethod(empty, "Echo", Text("1"), ResultKind::Number).number, 0);
  EXPECT_FALSE(callMethod(empty, "Echo", Text("1"), ResultKind::Truth).truth);
  EXPECT_TRUE(callMethod(empty, "Echo", Text("1"), ResultKind::Variant).variant.isEmpty());
  EXPECT_FALSE(writeProperty(empty, "Value", "x"));
}

TEST_F(DispatchObjectTest, UnknownNameAndTooManyArgumentsFail) {
  EXPECT_EQ(callMethod(object_, "Nope", Text("x"), ResultKind::Text).text, Text());
  EXPECT_NE(automationStatus(), 0);
  const Text two[] = {"a", "b"};
  EXPECT_EQ(callMethod(object_, "Echo", two, ResultKind::Text).text, Text());
  EXPECT_NE(automationStatus(), 0);
  // A variable argument list takes any number.
  EXPECT_EQ(callMethod(object_, "Join", two, ResultKind::Text).text, Text("ab"));
  EXPECT_EQ(automationStatus(), 0);
  EXPECT_EQ(callMethod(object_, "Fail", Text("x"), ResultKind::Number).number, 0);
  EXPECT_NE(automationStatus(), 0);
  EXPECT_TRUE(last_->calls == std::vector<int>({Recorder::kJoin, Recorder::kFail}));
}

TEST_F(DispatchObjectTest, NamesBindInOrder) {
  EXPECT_TRUE(writeProperty(object_, "Value", "\xD6\xD0"));
  EXPECT_EQ(last_->value, "\xE4\xB8\xAD");
  // A method call falls back to the property read; a property write falls back to a method.
  EXPECT_EQ(callMethod(object_, "Value", kNoArguments, ResultKind::Text).text, Text("\xD6\xD0"));
  EXPECT_TRUE(writeProperty(object_, "Echo", "x"));
  EXPECT_EQ(callMethod(object_, "Count", kNoArguments, ResultKind::Number).number, 4);
  // A variable is read, never called with arguments.
  EXPECT_EQ(callMethod(object_, "Count", Text("x"), ResultKind::Number).number, 0);
}

// The first kind in the order that the name binds under is the one called: a method call tries
// Function, property Get, Put, Put by reference; a property write Put, Put by reference, then
// Function.
TEST_F(DispatchObjectTest, EachOrderTriesTheKindsInTurn) {
  const struct {
    const char* name;
    bool write;
    InvokeKind called;
  } rows[] = {
      {"Kinds:FGPR", false, InvokeKind::Function},
      {"Kinds:GPR", false, InvokeKind::PropertyGet},
      {"Kinds:PR", false, InvokeKind::PropertyPut},
      {"Kinds:R", false, InvokeKind::PropertyPutRef},
      {"Kinds:FGPR", true, InvokeKind::PropertyPut},
      {"Kinds:FGR", true, InvokeKind::PropertyPutRef},
      {"Kinds:FG", true, InvokeKind::Function},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name) + (row.write ? " written" : " called"));
    if (row.write) {
      EXPECT_TRUE(writeProperty(object_, row.name, "x"));
    } else {
      static_cast<void>(callMethod(object_, row.name, Text("x"), ResultKind::None));
      EXPECT_EQ(automationStatus(), 0);
    }
    ASSERT_FALSE(last_->kinds.empty());
    EXPECT_EQ(last_->kinds.back(), row.called);
  }
  // Nothing binds under the kinds a write never tries.
  EXPECT_FALSE(writeProperty(object_, "Kinds:G", "x"));
}

TEST_F(DispatchObjectTest, AVariableIsWrittenByReferenceOnlyWhenItHoldsAnObject) {
  EXPECT_TRUE(writeProperty(object_, "Target", "x"));
  EXPECT_EQ(last_->kinds.back(), InvokeKind::PropertyPutRef);
  EXPECT_TRUE(writeProperty(object_, "Count", "1"));
  EXPECT_EQ(last_->kinds.back(), InvokeKind::PropertyPut);
}

TEST_F(DispatchObjectTest, ResultsConvertToTheAskedForm) {
  struct Case {
    const char* name;
    VariantValue value;
    const char* text;  // nullptr: the conversion fails
    double number;
    bool numberFails;
    bool truth;
    bool truthFails;
  };
  const Case cases[] = {
      {"empty", VariantValue(), "", 0, false, false, false},
      {"null", VariantValue::null(), nullptr, 0, true, false, true},
      {"true", VariantValue::truth(true), "-1", -1, false, true, false},
      {"false", VariantValue::truth(false), "0", 0, false, false, false},
      {"integer", VariantValue::number(18), "18", 18, false, true, false},
      {"fraction", VariantValue::number(0.5), "0.5", 0.5, false, true, false},
      {"zero", VariantValue::number(0), "0", 0, false, false, false},
      {"string of a number", VariantValue::string(" 12 "), " 12 ", 12, false, true, false},
      {"string of letters", VariantValue::string("ab"), "ab", 0, true, false, true},
      {"empty string", VariantValue::string(""), "", 0, true, false, true},
      {"string true", VariantValue::string("True"), "True", 0, true, true, false},
      {"hexadecimal string", VariantValue::string("0x10"), "0x10", 0, true, false, true},
      {"utf-8 string", VariantValue::string("\xE4\xB8\xAD"), "\xD6\xD0", 0, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    last_->next = c.value;
    const CallResult text = callMethod(object_, "Give", kNoArguments, ResultKind::Text);
    EXPECT_EQ(text.text, Text(c.text));
    EXPECT_EQ(automationStatus() != 0, c.text == nullptr);
    EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Number).number, c.number);
    EXPECT_EQ(automationStatus() != 0, c.numberFails);
    EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Truth).truth, c.truth);
    EXPECT_EQ(automationStatus() != 0, c.truthFails);
    EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Variant).variant, c.value);
  }
}

TEST_F(DispatchObjectTest, ObjectWithoutDefaultMemberHasNoTextOrNumber) {
  auto* recorder = static_cast<Recorder*>(object_.get());
  DispatchObject inner;
  ASSERT_TRUE(createObject(inner, kClass));
  recorder->next = VariantValue::object(inner);
  EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Text).text, Text());
  EXPECT_NE(automationStatus(), 0);
  EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Number).number, 0);
  EXPECT_NE(automationStatus(), 0);
  EXPECT_EQ(callMethod(object_, "Give", kNoArguments, ResultKind::Variant).variant.asObject(),
            inner);
  EXPECT_EQ(automationStatus(), 0);
}

TEST_F(DispatchObjectTest, UnregisteredClassLeavesTheHolderAsItWas) {
  AutomationObject* held = object_.get();
  EXPECT_FALSE(createObject(object_, "No.Such.Class"));
  EXPECT_EQ(object_.get(), held);
  registerAutomationClass("Test.Nothing", [] { return std::shared_ptr<AutomationObject>(); });
  EXPECT_FALSE(createObject(object_, "Test.Nothing"));
  EXPECT_EQ(object_.get(), held);
  EXPECT_TRUE(unregisterAutomationClass("test.nothing"));
  EXPECT_FALSE(unregisterAutomationClass("Test.Nothing"));
  // Class names ignore letter case.
  DispatchObject other;
  EXPECT_TRUE(createObject(other, "TEST.RECORDER"));
}

TEST_F(DispatchObjectTest, CopyKeepsTheObjectAlive) {
  DispatchObject copy;
  copyReference(copy, object_);
  clearObject(object_);
  EXPECT_TRUE(isEmptyObject(object_));
  EXPECT_FALSE(destroyed_);
  EXPECT_TRUE(writeProperty(copy, "Value", "kept"));
  EXPECT_EQ(callMethod(copy, "Value", kNoArguments, ResultKind::Text).text, Text("kept"));
  DispatchObject moved = std::move(copy);
  EXPECT_TRUE(isEmptyObject(copy));  // NOLINT(bugprone-use-after-move): a move empties it
  EXPECT_FALSE(destroyed_);
  clearObject(moved);
  EXPECT_TRUE(destroyed_);
}

TEST_F(DispatchObjectTest, StatusIsPerThread) {
  static_cast<void>(callMethod(object_, "Nope", kNoArguments, ResultKind::None));
  ASSERT_NE(automationStatus(), 0);
  int seen = -100;
  std::thread([&seen] { seen = automationStatus(); }).join();
  EXPECT_EQ(seen, 0);
  static_cast<void>(callMethod(object_, "Echo", Text("x"), ResultKind::None));
  EXPECT_EQ(automationStatus(), 0);
}

TEST(VariantValue, ClearMakesItEmpty) {
  VariantValue value = VariantValue::string("x");
  clearVariant(value);
  EXPECT_TRUE(value.isEmpty());
  EXPECT_EQ(value, VariantValue());
}

}  // namespace
}  // namespace idq
