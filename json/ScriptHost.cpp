#include "json/ScriptHost.h"

#include <duktape.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "json/DocumentScript.h"
#include "text/Fatal.h"
#include "text/automation/AutomationObject.h"

namespace idq {
namespace {

// Duktape calls this only where it cannot go on (out of memory, a broken heap).
void onEngineFatal(void* /*userData*/, const char* message) {
  char text[192];
  std::snprintf(text, sizeof text, "script engine: %s", message ? message : "failure");
  fatalError(text);
}

// Restores the value stack's top when an operation ends, on every path.
class StackGuard {
 public:
  explicit StackGuard(duk_context* context) : context_(context), top_(duk_get_top(context)) {}
  ~StackGuard() { duk_set_top(context_, top_); }
  StackGuard(const StackGuard&) = delete;
  StackGuard& operator=(const StackGuard&) = delete;

 private:
  duk_context* context_;
  duk_idx_t top_;
};

// The engine's string conversion of an object value, taken when the value came back: the
// value's heap may be gone by the time the text is asked for.
class ScriptObjectValue final : public AutomationObject {
 public:
  explicit ScriptObjectValue(std::optional<std::string> text) : text_(std::move(text)) {}

  [[nodiscard]] std::optional<MemberDescription> bind(std::string_view /*utf8Name*/,
                                                      InvokeKind /*kind*/) const override {
    return std::nullopt;
  }
  bool invoke(int memberId, InvokeKind kind, std::span<const VariantValue> arguments,
              VariantValue& result) override {
    if (memberId != kDefaultMemberId || kind != InvokeKind::PropertyGet || !arguments.empty() ||
        !text_)
      return false;
    result = VariantValue::string(*text_);
    return true;
  }

 private:
  std::optional<std::string> text_;
};

duk_ret_t toStringUnsafe(duk_context* context, void* /*userData*/) {
  duk_to_string(context, -1);
  return 1;
}

// [ ... value ] -> [ ... value-or-its-replacement ]
VariantValue variantOfTop(duk_context* context) {
  switch (duk_get_type(context, -1)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return VariantValue();
    case DUK_TYPE_NULL:
      return VariantValue::null();
    case DUK_TYPE_BOOLEAN:
      return VariantValue::truth(duk_get_boolean(context, -1) != 0);
    case DUK_TYPE_NUMBER:
      return VariantValue::number(duk_get_number(context, -1));
    case DUK_TYPE_STRING:
      if (!duk_is_symbol(context, -1)) {
        duk_size_t length = 0;
        const char* bytes = duk_get_lstring(context, -1, &length);
        return VariantValue::string(std::string(bytes, length));
      }
      break;
    default:
      break;
  }
  std::optional<std::string> text;
  duk_dup_top(context);
  // [ ... value copy ] -> [ ... value text-or-error ]
  if (duk_safe_call(context, toStringUnsafe, nullptr, 1, 1) == DUK_EXEC_SUCCESS) {
    duk_size_t length = 0;
    const char* bytes = duk_get_lstring(context, -1, &length);
    text.emplace(bytes, length);
  }
  duk_pop(context);
  return VariantValue::object(DispatchObject(std::make_shared<ScriptObjectValue>(std::move(text))));
}

// The document script compiled once per process, as Duktape's bytecode dump.
struct CompiledScript {
  std::once_flag once;
  std::string bytecode;
};

duk_ret_t compileAndDump(duk_context* context, void* /*userData*/) {
  const std::string_view script = documentScript();
  duk_push_string(context, "documentScript");
  duk_compile_lstring_filename(context, 0, script.data(), script.size());
  duk_dump_function(context);
  return 1;
}

const std::string& compiledScript() {
  static CompiledScript compiled;
  std::call_once(compiled.once, [] {
    duk_context* context = duk_create_heap(nullptr, nullptr, nullptr, nullptr, onEngineFatal);
    if (context == nullptr) return;
    if (duk_safe_call(context, compileAndDump, nullptr, 0, 1) == DUK_EXEC_SUCCESS) {
      duk_size_t size = 0;
      const void* data = duk_get_buffer(context, -1, &size);
      if (data != nullptr) compiled.bytecode.assign(static_cast<const char*>(data), size);
    }
    duk_destroy_heap(context);
  });
  return compiled.bytecode;
}

duk_ret_t loadAndRun(duk_context* context, void* userData) {
  const std::string& bytecode = *static_cast<const std::string*>(userData);
  void* buffer = duk_push_fixed_buffer(context, bytecode.size());
  std::memcpy(buffer, bytecode.data(), bytecode.size());
  duk_load_function(context);
  duk_call(context, 0);
  return 0;
}

}  // namespace

std::unique_ptr<ScriptHost> ScriptHost::create() {
  duk_context* context = duk_create_heap(nullptr, nullptr, nullptr, nullptr, onEngineFatal);
  if (context == nullptr) return nullptr;
  return std::unique_ptr<ScriptHost>(new ScriptHost(context));
}

ScriptHost::~ScriptHost() { duk_destroy_heap(context_); }

bool ScriptHost::addCode(std::string_view utf8Code) {
  const StackGuard guard(context_);
  // [ ... ] -> [ ... program ] -> [ ... completion ]
  if (duk_pcompile_lstring(context_, 0, utf8Code.data(), utf8Code.size()) != 0) return false;
  return duk_pcall(context_, 0) == DUK_EXEC_SUCCESS;
}

bool ScriptHost::loadDocumentScript() {
  const std::string& bytecode = compiledScript();
  if (bytecode.empty()) return false;
  const StackGuard guard(context_);
  return duk_safe_call(context_, loadAndRun, const_cast<std::string*>(&bytecode), 0, 1) ==
         DUK_EXEC_SUCCESS;
}

std::optional<VariantValue> ScriptHost::eval(std::string_view utf8Code) {
  const StackGuard guard(context_);
  // [ ... ] -> [ ... completion-or-error ]
  if (duk_peval_lstring(context_, utf8Code.data(), utf8Code.size()) != 0) return std::nullopt;
  return variantOfTop(context_);
}

int ScriptHost::stackTop() const { return static_cast<int>(duk_get_top(context_)); }

}  // namespace idq
