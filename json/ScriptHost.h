#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "text/automation/VariantValue.h"

struct duk_hthread;

namespace idq {

// One JavaScript engine: a Duktape heap of its own with one global scope that lives as long as
// the host. Code is UTF-8 and runs non-strict. Every script runs protected: an error in it
// fails the call and leaves the engine's stack as it was.
class ScriptHost {
 public:
  // A new engine; nullptr when the heap cannot be made.
  [[nodiscard]] static std::unique_ptr<ScriptHost> create();
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Runs the code as a program in the global scope; false on a syntax or run-time error.
  bool addCode(std::string_view utf8Code);
  // Runs the document script from its compiled form, made once per process; the engine ends
  // up as if addCode had run the script's text. False when that fails.
  bool loadDocumentScript();
  // The completion value of the code, statements included (empty for undefined); nothing on a
  // syntax or run-time error. Objects come back as objects whose default member is the
  // engine's string conversion of the value.
  [[nodiscard]] std::optional<VariantValue> eval(std::string_view utf8Code);
  // How many values the engine's stack holds between calls; stays the same after every call.
  [[nodiscard]] int stackTop() const;

 private:
  explicit ScriptHost(duk_hthread* context) : context_(context) {}

  duk_hthread* context_;
};

}  // namespace idq
