#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "text/automation/VariantValue.h"

namespace idq {

// How a member is called: as a method, or as a property read or write.
enum class InvokeKind { Function, PropertyGet, PropertyPut, PropertyPutRef };
enum class MemberForm { Function, Variable };
enum class ArgumentList { Fixed, Variable };

// What a name binds to: a function, with its invoke kind and parameters, or a variable of a
// type (an object-typed variable is written by reference).
struct MemberDescription {
  int memberId = 0;
  MemberForm form = MemberForm::Function;
  InvokeKind invokeKind = InvokeKind::Function;
  int parameterCount = 0;
  ArgumentList argumentList = ArgumentList::Fixed;
  VariantType variableType = VariantType::Empty;
};

// The member a value conversion reads when an object has to become text.
inline constexpr int kDefaultMemberId = 0;

// An object that exposes named members to late-bound calls. The program's classes implement
// it and are made by name through the class registry.
class AutomationObject {
 public:
  virtual ~AutomationObject() = default;

  // The member the name binds to under this invoke kind, or nothing.
  [[nodiscard]] virtual std::optional<MemberDescription> bind(std::string_view utf8Name,
                                                              InvokeKind kind) const = 0;
  // Calls a member with its arguments, first argument first, storing its value in result.
  // False when the call fails, a script error included.
  virtual bool invoke(int memberId, InvokeKind kind, std::span<const VariantValue> arguments,
                      VariantValue& result) = 0;
};

}  // namespace idq
