#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/ScriptHost.h"
#include "text/automation/AutomationObject.h"

namespace idq {

// The script control: an automation object over one ScriptHost, with the property Language
// and the methods AddCode and Eval. Code runs only once Language is "JavaScript" (or
// "JScript").
class ScriptControl final : public AutomationObject {
 public:
  static constexpr const char* kClassName = "MSScriptControl.ScriptControl";

  explicit ScriptControl(std::unique_ptr<ScriptHost> host) : host_(std::move(host)) {}

  // Language under the property kinds; AddCode and Eval, one argument each, as functions.
  [[nodiscard]] std::optional<MemberDescription> bind(std::string_view utf8Name,
                                                      InvokeKind kind) const override;
  // False on a script error, on code before Language is set, and on a Language this control
  // does not run.
  bool invoke(int memberId, InvokeKind kind, std::span<const VariantValue> arguments,
              VariantValue& result) override;

 private:
  std::unique_ptr<ScriptHost> host_;
  std::string language_;
};

// Registers the script control under its class name; each object made has an engine of its own.
void registerScriptControlClass();
// Registers the class unless a registration has already happened in this process, so that a
// removal made since (a missing component) stays in force.
void ensureScriptControlClass();

}  // namespace idq
