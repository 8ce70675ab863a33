/*
 * Reads and edits a JSON value by composing short scripts for a script engine; the value itself
 * lives only in that engine, under the name in rootName_. A method joins the path to the root
 * name, turns a value into script with valueScript or jsonValue, and passes the whole to run for
 * an edit or to evalText, evalNumber or evalTruth for a read. An engine has to be set up first,
 * which the constructors of a new document do and Parse repeats. Since run reports no failure, the
 * order of statements decides what a failed script leaves behind.
 */
#include "json/JsonDocument.h"

#include <cmath>
#include <limits>
#include <string>

#include "json/DocumentScript.h"
#include "json/ReadyEngines.h"
#include "json/ScriptControl.h"
#include "text/CodePage.h"
#include "text/DoubleByte.h"
#include "text/TextOps.h"
#include "text/automation/AutomationCall.h"
#include "text/automation/AutomationRegistry.h"

namespace idq {
namespace {

const Text kRootName = "da";

const Text& scriptText() {
  static const Text script(documentScript());
  return script;
}

// The text as a single-quoted script literal. A character is stepped over as the conversion
// into the engine reads it: a double-byte character is copied as a unit, so a second byte that
// equals a quote or a backslash is never escaped. A lead byte without a valid second byte is
// written as the replacement character the conversion would make of it: copied raw, it would
// pair with the backslash of the escape after it and free the quote behind.
Text textLiteral(const Text& text) {
  const std::string_view bytes = text.view();
  std::string literal;
  literal.reserve(bytes.size() + 8);
  literal.push_back('\'');
  for (std::size_t at = 0; at < bytes.size();) {
    const int characterLength = doubleByte::gbkCharacterLength(bytes, at);
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (characterLength == 2) {
      literal.append(bytes.substr(at, 2));
    } else if (doubleByte::isGbkLead(byte)) {
      literal.append("\\uFFFD");
    } else if (byte == '\\') {
      literal.append("\\\\");
    } else if (byte == '\'') {
      literal.append("\\'");
    } else if (byte == '\r') {
      literal.append("\\r");
    } else if (byte == '\n') {
      literal.append("\\n");
    } else {
      literal.push_back(static_cast<char>(byte));
    }
    at += static_cast<std::size_t>(characterLength);
  }
  literal.push_back('\'');
  return Text(std::move(literal));
}

// The text is decoded twice, as a script literal and then by JSON.parse, so a JSON \n is written
// \\n here. Text that is not JSON throws in the engine, which ends the statement before anything
// is assigned.
Text jsonValue(const Text& text) { return concat("JSON.parse(", textLiteral(text), ")"); }

bool beginsWithBracket(const Text& path) { return equals(left(path, 1), "["); }

std::int32_t truncatedCount(double number) {
  if (!std::isfinite(number)) return 0;
  const double whole = std::trunc(number);
  // The limits are applied before the cast, since casting a double outside the integer's range is
  // undefined behaviour. 3.9 gives 3 and 1e10 gives 2147483647.
  if (whole <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (whole >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(whole);
}

}  // namespace

JsonDocument::JsonDocument() {
  // The name has to be set before SetUpEngine, which writes it into a script. Called from a
  // constructor, that virtual method runs this class's version.
  rootName_ = kRootName;
  SetUpEngine();
}

JsonDocument::JsonDocument(ReadyEngines& engines) : readyEngines_(&engines) {
  rootName_ = kRootName;
  SetUpEngine();
}

JsonDocument::~JsonDocument() { releaseEngine(); }

JsonDocument::JsonDocument(const JsonDocument& other)
    : rootName_(other.rootName_), readyEngines_(other.readyEngines_) {
  copyReference(engine_, other.engine_);
}

JsonDocument& JsonDocument::operator=(const JsonDocument& other) {
  if (this != &other) {
    rootName_ = other.rootName_;
    copyReference(engine_, other.engine_);
    readyEngines_ = other.readyEngines_;
  }
  return *this;
}

JsonDocument JsonDocument::Copy() const { return JsonDocument(*this); }

void JsonDocument::SetUpEngine() {
  // Ready engines hold the root name's variable already: every document's root name is "da".
  if (readyEngines_ != nullptr && readyEngines_->take(engine_)) return;
  // The order matters: the class must be known before an object is created by its name, and the
  // language set before any code goes in. Results are dropped; Parse and GetText test for an empty
  // engine themselves.
  ensureScriptControlClass();
  static_cast<void>(createObject(engine_, ScriptControl::kClassName));
  static_cast<void>(writeProperty(engine_, "Language", "JavaScript"));
  run(Method::AddCode, scriptText());
  run(Method::Eval, concat("var ", rootName_, "={}"));
}

bool JsonDocument::Parse(const Text& text) {
  if (!isEmptyObject(engine_)) {
    releaseEngine();
    SetUpEngine();
  }
  if (isEmptyObject(engine_)) return false;
  // A new engine starts with {} as the value. Setting null first means that a text JSON.parse
  // rejects leaves null behind and the last line gives false; otherwise the {} would pass for a
  // parsed value.
  run(Method::Eval, concat("var ", rootName_, "=null"));
  run(Method::AddCode, concat(rootName_, "=", jsonValue(text)));
  return evalTruth(concat("null !=", rootName_));
}

Text JsonDocument::ToJson() { return evalText(concat("JSON.stringify(", rootName_, ")")); }

void JsonDocument::SetValue(const Text& path, const Text& value, ValueForm form) {
  const Text& given = form == ValueForm::Json && value.isEmpty() ? Text("{}") : value;
  run(Method::Eval, concat(dotJoin(path), "=", valueScript(given, form)));
}

void JsonDocument::SetJson(const Text& path, const Text& json) {
  run(Method::Eval, concat(dotJoin(path), "=", jsonValue(json)));
}

void JsonDocument::SetNumber(const Text& path, double number) {
  run(Method::Eval, concat(dotJoin(path), "=", toText(number)));
}

double JsonDocument::GetNumber(const Text& path) { return evalNumber(dotJoin(path)); }

Text JsonDocument::GetJson(const Text& path) {
  return evalText(concat("JSON.stringify(", dotJoin(path), ")"));
}

Text JsonDocument::GetText(const Text& path, ValueForm form) {
  const Text separator = beginsWithBracket(path) ? Text() : Text(".");
  if (form == ValueForm::Json)
    return evalText(concat("JSON.stringify(", rootName_, separator, path, ")"));
  if (isEmptyObject(engine_)) return {};
  if (GetType(path) == JsonType::Number) return toText(GetNumber(path));
  return evalText(concat(rootName_, separator, path));
}

JsonDocument JsonDocument::GetObject(const Text& path) {
  return documentOf(concat("JSON.stringify(", bracketJoin(path), ")"));
}

std::int32_t JsonDocument::GetCount(const Text& path) {
  const Text target = path.isEmpty() ? rootName_ : bracketJoin(path);
  return truncatedCount(evalNumber(concat("get__count(", target, ")")));
}

void JsonDocument::Append(const Text& value, const Text& path, ValueForm form) {
  // A value at the path that is not an array is replaced, not kept as an element. The script tests
  // with Object.prototype.toString because typeof gives "object" for arrays and plain objects
  // alike.
  const Text target = optionalJoin(path);
  // The value is worked out as the argument, before the member is touched, so that JSON that
  // does not parse leaves the member as it was.
  run(Method::Eval, concat("(function (append__value) { if (Object.prototype.toString.call(",
                           target, ") != '[object Array]') ", target, "=new Array(); ", target,
                           ".push(append__value); })(", valueScript(value, form), ")"));
}

JsonDocument JsonDocument::GetElementObject(std::int32_t index, const Text& path) {
  return documentOf(concat("JSON.stringify(", optionalJoin(path), "[", toText(index), "])"));
}

Text JsonDocument::GetElementText(std::int32_t index, const Text& path, ValueForm form) {
  const Text element = concat(optionalJoin(path), "[", toText(index), "]");
  return evalText(form == ValueForm::Json ? concat("JSON.stringify(", element, ")") : element);
}

void JsonDocument::SetElement(std::int32_t index, const Text& value, ValueForm form) {
  run(Method::Eval, concat(rootName_, "[", toText(index), "]=", valueScript(value, form)));
}

void JsonDocument::RemoveElement(std::int32_t index) {
  // splice closes the gap, so later elements move down: removing 1 from [a,b,c] leaves c at index
  // 1. Remove several from the highest index down.
  run(Method::Eval, concat(rootName_, ".splice(", toText(index), ",1)"));
}

void JsonDocument::RemoveMember(const Text& path) {
  static_cast<void>(evalText(concat("delete ", dotJoin(path))));
}

void JsonDocument::Reset(JsonType type) {
  if (type == JsonType::Null || type == JsonType::Object) {
    run(Method::Eval, concat("var ", rootName_, "={}"));
  } else if (type == JsonType::Array) {
    run(Method::Eval, concat("var ", rootName_, "=new Array()"));
  }
}

void JsonDocument::SetRoot(const Text& value, ValueForm form) {
  run(Method::Eval, concat(rootName_, "=", valueScript(value, form)));
}

bool JsonDocument::Exists(const Text& path) { return evalTruth(concat(dotJoin(path), " !=null")); }

std::int32_t JsonDocument::GetMemberNames(TextArray& names, const Text& path) {
  Text list = evalText(
      concat("var ary=''; for (var key in ", optionalJoin(path), ") {ary=ary+ key+','; }"));
  // for-in also lists inherited members, and the loaded script adds these two to Object.prototype.
  // With them gone, an object with members x and y leaves "x,y,".
  list = replace(list, "toJSONString,", CaseMode::Exact);
  list = replace(list, "parseJSON,", CaseMode::Exact);
  // ary is a global in the engine and would otherwise keep the list. The result is taken as a
  // variant, so it is cleared here.
  CallResult dropped = callMethod(engine_, "Eval", Text("ary=null"), ResultKind::Variant);
  clearVariant(dropped.variant);
  names = split(list, ",");
  return names.count();
}

JsonType JsonDocument::GetType(const Text& path) {
  const Text target = optionalJoin(path);
  // This test comes first because typeof null is "object". When the path cannot be evaluated it
  // gives false and the typeof script gives empty text, which ends in Unknown.
  if (evalTruth(concat(target, "==null"))) return JsonType::Null;
  const Text type = evalText(concat("typeof (", target, ")"));
  if (equals(type, "string")) return JsonType::String;
  if (equals(type, "object")) {
    // The JSON form is essential: with it GetText returns before it calls GetType, while the plain
    // form would call back into this method without end. Only an array's JSON begins with "[", as
    // in [1,2].
    const Text json = path.isEmpty() ? ToJson() : GetText(path, ValueForm::Json);
    return equals(left(json, 1), "[") ? JsonType::Array : JsonType::Object;
  }
  if (equals(type, "number")) return JsonType::Number;
  if (equals(type, "boolean")) return JsonType::Boolean;
  return JsonType::Unknown;
}

void JsonDocument::Clear() { run(Method::Eval, concat(rootName_, "={}")); }

void JsonDocument::releaseEngine() {
  if (readyEngines_ != nullptr) {
    readyEngines_->retire(engine_);
  } else {
    clearObject(engine_);
  }
}

void JsonDocument::run(Method method, const Text& script) {
  // AddCode's result is taken as a number and dropped; Eval's is not taken at all.
  if (method == Method::AddCode) {
    static_cast<void>(callMethod(engine_, "AddCode", script, ResultKind::Number));
  } else {
    static_cast<void>(callMethod(engine_, "Eval", script, ResultKind::None));
  }
}

Text JsonDocument::evalText(const Text& script) {
  return callMethod(engine_, "Eval", script, ResultKind::Text).text;
}

double JsonDocument::evalNumber(const Text& script) {
  return callMethod(engine_, "Eval", script, ResultKind::Number).number;
}

bool JsonDocument::evalTruth(const Text& script) {
  return callMethod(engine_, "Eval", script, ResultKind::Truth).truth;
}

// Needs a path that begins with a member name. bracketJoin also takes [2].name, giving da[2].name,
// and optionalJoin takes an empty path as the root.
Text JsonDocument::dotJoin(const Text& path) const { return concat(rootName_, ".", path); }

Text JsonDocument::bracketJoin(const Text& path) const {
  return beginsWithBracket(path) ? concat(rootName_, path) : dotJoin(path);
}

Text JsonDocument::optionalJoin(const Text& path) const {
  return path.isEmpty() ? rootName_ : dotJoin(path);
}

// A value must pass through here or jsonValue, because joined in raw it would run as script. The
// text x becomes 'x', or JSON.parse('x') as JSON.
Text JsonDocument::valueScript(const Text& value, ValueForm form) const {
  return form == ValueForm::Json ? jsonValue(value) : textLiteral(value);
}

JsonDocument JsonDocument::documentOf(const Text& jsonScript) {
  // The temporary uses no supply, even when this document has one. A missing member yields empty
  // text, which Parse rejects, leaving the new value null.
  JsonDocument temporary;
  const Text json = evalText(jsonScript);
  static_cast<void>(temporary.Parse(json));
  // The copy holds its own reference, so the engine outlives the temporary.
  return temporary.Copy();
}

}  // namespace idq
