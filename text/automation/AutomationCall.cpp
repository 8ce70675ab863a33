#include "text/automation/AutomationCall.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "text/Ascii.h"
#include "text/CodePage.h"
#include "text/automation/AutomationObject.h"

namespace idq {
namespace {

// The status values tell the failures apart for a reader in a debugger; callers only test 0.
constexpr int kSucceeded = 0;
constexpr int kEmptyHolder = -1;
constexpr int kUnknownName = -2;
constexpr int kTooManyArguments = -3;
constexpr int kCallFailed = -4;
constexpr int kNoConversion = -5;

thread_local int status = kSucceeded;

enum class CallForm { Method, PropertyWrite };

constexpr InvokeKind kMethodOrder[] = {InvokeKind::Function, InvokeKind::PropertyGet,
                                       InvokeKind::PropertyPut, InvokeKind::PropertyPutRef};
constexpr InvokeKind kWriteOrder[] = {InvokeKind::PropertyPut, InvokeKind::PropertyPutRef,
                                      InvokeKind::Function};

// The member id, the flag for the call, and how many arguments the member takes.
struct Dispatch {
  int memberId = 0;
  InvokeKind kind = InvokeKind::Function;
  int parameterCount = 0;
  ArgumentList argumentList = ArgumentList::Fixed;
};

std::optional<Dispatch> bindName(const AutomationObject& object, const std::string& name,
                                 CallForm form) {
  const std::span<const InvokeKind> order =
      form == CallForm::Method ? std::span<const InvokeKind>(kMethodOrder) : kWriteOrder;
  for (const InvokeKind kind : order) {
    const std::optional<MemberDescription> member = object.bind(name, kind);
    if (!member) continue;
    if (member->form == MemberForm::Function)
      return Dispatch{member->memberId, member->invokeKind, member->parameterCount,
                      member->argumentList};
    if (form == CallForm::PropertyWrite) {
      const InvokeKind write = member->variableType == VariantType::Object
                                   ? InvokeKind::PropertyPutRef
                                   : InvokeKind::PropertyPut;
      return Dispatch{member->memberId, write, 1, ArgumentList::Fixed};
    }
    return Dispatch{member->memberId, InvokeKind::PropertyGet, 0, ArgumentList::Fixed};
  }
  return std::nullopt;
}

// A number as decimal text, shortest form that reads back to the same value.
std::string numberText(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (value == 0) return "0";
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  return std::string(buffer, end);
}

// The number a whole string spells (surrounding white space allowed), else nothing.
std::optional<double> spelledNumber(std::string_view text) {
  while (!text.empty() && ascii::isWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && ascii::isWhitespace(text.back())) text.remove_suffix(1);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only decimal forms: no "inf", "nan" or hexadecimal.
  if (text.empty() || !(text.front() == '.' || (text.front() >= '0' && text.front() <= '9')))
    return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<bool> spelledTruth(std::string_view text) {
  if (ascii::equalsIgnoringCase(text, "true")) return true;
  if (ascii::equalsIgnoringCase(text, "false")) return false;
  const auto number = spelledNumber(text);
  if (!number) return std::nullopt;
  return *number != 0;
}

// An object becomes text through its default member; objects hold no number or truth value.
std::optional<Text> textOf(const VariantValue& value) {
  switch (value.type()) {
    case VariantType::Empty:
      return Text();
    case VariantType::Null:
      return std::nullopt;
    case VariantType::Truth:
      return Text(value.asTruth() ? "-1" : "0");
    case VariantType::Number:
      return Text(numberText(value.asNumber()));
    case VariantType::String:
      return utf8ToGbk(value.asString());
    case VariantType::Object: {
      AutomationObject* object = value.asObject().get();
      VariantValue inner;
      if (object == nullptr ||
          !object->invoke(kDefaultMemberId, InvokeKind::PropertyGet, {}, inner) ||
          inner.type() == VariantType::Object)
        return std::nullopt;
      return textOf(inner);
    }
  }
  return std::nullopt;
}

std::optional<double> numberOf(const VariantValue& value) {
  switch (value.type()) {
    case VariantType::Empty:
      return 0.0;
    case VariantType::Truth:
      return value.asTruth() ? -1.0 : 0.0;
    case VariantType::Number:
      return value.asNumber();
    case VariantType::String:
      return spelledNumber(value.asString());
    case VariantType::Null:
    case VariantType::Object:
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<bool> truthOf(const VariantValue& value) {
  switch (value.type()) {
    case VariantType::Empty:
      return false;
    case VariantType::Truth:
      return value.asTruth();
    case VariantType::Number:
      return value.asNumber() != 0;
    case VariantType::String:
      return spelledTruth(value.asString());
    case VariantType::Null:
    case VariantType::Object:
      return std::nullopt;
  }
  return std::nullopt;
}

CallResult fail(int failure) {
  status = failure;
  return {};
}

CallResult call(const DispatchObject& holder, const Text& name, std::span<const Text> arguments,
                CallForm form, ResultKind kind) {
  AutomationObject* object = holder.get();
  if (object == nullptr) return fail(kEmptyHolder);
  const std::optional<Dispatch> dispatch = bindName(*object, gbkToUtf8(name.view()), form);
  if (!dispatch) return fail(kUnknownName);
  if (dispatch->argumentList == ArgumentList::Fixed &&
      arguments.size() > static_cast<std::size_t>(dispatch->parameterCount))
    return fail(kTooManyArguments);

  std::vector<VariantValue> values;
  values.reserve(arguments.size());
  for (const Text& argument : arguments) {
    values.push_back(VariantValue::string(gbkToUtf8(argument.view())));
  }
  VariantValue value;
  if (!object->invoke(dispatch->memberId, dispatch->kind, values, value)) return fail(kCallFailed);

  CallResult result;
  switch (kind) {
    case ResultKind::None:
      break;
    case ResultKind::Variant:
      result.variant = std::move(value);
      break;
    case ResultKind::Text: {
      auto text = textOf(value);
      if (!text) return fail(kNoConversion);
      result.text = std::move(*text);
      break;
    }
    case ResultKind::Number: {
      const auto number = numberOf(value);
      if (!number) return fail(kNoConversion);
      result.number = *number;
      break;
    }
    case ResultKind::Truth: {
      const auto truth = truthOf(value);
      if (!truth) return fail(kNoConversion);
      result.truth = *truth;
      break;
    }
  }
  status = kSucceeded;
  return result;
}

}  // namespace

CallResult callMethod(const DispatchObject& object, const Text& name,
                      std::span<const Text> arguments, ResultKind kind) {
  return call(object, name, arguments, CallForm::Method, kind);
}

CallResult callMethod(const DispatchObject& object, const Text& name, const Text& argument,
                      ResultKind kind) {
  return call(object, name, std::span<const Text>(&argument, 1), CallForm::Method, kind);
}

bool writeProperty(const DispatchObject& object, const Text& name, const Text& value) {
  static_cast<void>(call(object, name, std::span<const Text>(&value, 1), CallForm::PropertyWrite,
                         ResultKind::None));
  return status == kSucceeded;
}

int automationStatus() { return status; }

}  // namespace idq
