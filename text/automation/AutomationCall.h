#pragma once

#include <span>

#include "text/Text.h"
#include "text/automation/DispatchObject.h"
#include "text/automation/VariantValue.h"

// Late-bound calls on automation objects: the member is named by a text at the moment of the
// call, the arguments are texts, and the caller says in which form it wants the result.
// A call never fails loudly: it gives the zero value of the asked form and records a non-zero
// per-thread status.
namespace idq {

enum class ResultKind { None, Variant, Text, Number, Truth };

// The result in the asked form; every other form keeps its zero value.
struct CallResult {
  VariantValue variant;
  Text text;
  double number = 0;
  bool truth = false;
};

// Calls the member `name` (a method, else a property read) with the arguments. On failure
// (empty holder, unknown name, too many arguments, a failing call, a result that cannot take
// the form) the zero value of the kind: empty text, 0, false, an empty variant.
[[nodiscard]] CallResult callMethod(const DispatchObject& object, const Text& name,
                                    std::span<const Text> arguments, ResultKind kind);
[[nodiscard]] CallResult callMethod(const DispatchObject& object, const Text& name,
                                    const Text& argument, ResultKind kind);

// Writes the property `name` with the value. True exactly when the call succeeded.
bool writeProperty(const DispatchObject& object, const Text& name, const Text& value);

// 0 when the thread's last call or property write succeeded, negative when it failed; 0 before
// the first.
[[nodiscard]] int automationStatus();

}  // namespace idq
