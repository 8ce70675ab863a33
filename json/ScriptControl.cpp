#include "json/ScriptControl.h"

#include <atomic>
#include <mutex>

#include "json/DocumentScript.h"
#include "text/Ascii.h"
#include "text/automation/AutomationRegistry.h"

namespace idq {
namespace {

enum MemberId : int { kLanguage = 1, kAddCode = 2, kEval = 3 };

// Member names compare as the platform binds them: letter case ignored.
bool sameName(std::string_view a, std::string_view b) { return ascii::equalsIgnoringCase(a, b); }

std::atomic<bool> registered{false};

}  // namespace

std::optional<MemberDescription> ScriptControl::bind(std::string_view utf8Name,
                                                     InvokeKind kind) const {
  MemberDescription member;
  if (sameName(utf8Name, "Language")) {
    if (kind == InvokeKind::PropertyGet) {
      member.memberId = kLanguage;
      member.invokeKind = kind;
      return member;
    }
    if (kind == InvokeKind::PropertyPut) {
      member.memberId = kLanguage;
      member.invokeKind = kind;
      member.parameterCount = 1;
      return member;
    }
    return std::nullopt;
  }
  if (kind != InvokeKind::Function) return std::nullopt;
  if (sameName(utf8Name, "AddCode")) {
    member.memberId = kAddCode;
  } else if (sameName(utf8Name, "Eval")) {
    member.memberId = kEval;
  } else {
    return std::nullopt;
  }
  member.parameterCount = 1;
  return member;
}

bool ScriptControl::invoke(int memberId, InvokeKind kind, std::span<const VariantValue> arguments,
                           VariantValue& result) {
  if (memberId == kLanguage) {
    if (kind == InvokeKind::PropertyGet) {
      result = VariantValue::string(language_);
      return arguments.empty();
    }
    if (kind != InvokeKind::PropertyPut || arguments.size() != 1 ||
        arguments[0].type() != VariantType::String)
      return false;
    const std::string& language = arguments[0].asString();
    if (!sameName(language, "JavaScript") && !sameName(language, "JScript")) return false;
    language_ = language;
    return true;
  }
  if (kind != InvokeKind::Function || arguments.size() != 1 ||
      arguments[0].type() != VariantType::String || language_.empty())
    return false;
  const std::string& code = arguments[0].asString();
  if (memberId == kAddCode) {
    result = VariantValue();
    // The document script, which every engine runs, loads from its compiled form.
    return code == documentScript() ? host_->loadDocumentScript() : host_->addCode(code);
  }
  if (memberId == kEval) {
    std::optional<VariantValue> value = host_->eval(code);
    if (!value) return false;
    result = std::move(*value);
    return true;
  }
  return false;
}

void registerScriptControlClass() {
  registerAutomationClass(ScriptControl::kClassName, []() -> std::shared_ptr<AutomationObject> {
    std::unique_ptr<ScriptHost> host = ScriptHost::create();
    if (!host) return nullptr;
    return std::make_shared<ScriptControl>(std::move(host));
  });
  // Only once the class can be had: a document made meanwhile on another thread waits for it
  // in ensureScriptControlClass instead of finding none.
  registered = true;
}

void ensureScriptControlClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!registered) registerScriptControlClass();
  });
}

}  // namespace idq
