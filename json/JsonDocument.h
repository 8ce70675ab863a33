#pragma once

#include <cstdint>

#include "json/JsonType.h"
#include "text/Text.h"
#include "text/TextArray.h"
#include "text/automation/DispatchObject.h"

namespace idq {

class ReadyEngines;

// Whether a value crosses as a plain text (a string) or as JSON text (what it describes).
enum class ValueForm { Text, Json };

// One JSON value held in a script engine of its own, as the global variable "da". Every read
// and edit composes a short script from the path and value and lets the engine do the work.
// A path is a member-access expression relative to the value: "result.cardNo", "list[2]".
// Paths and values are GBK texts; a value reaches the engine only as a string literal or
// through JSON.parse of one, never as code. Nothing fails loudly: a read that cannot be made
// gives its zero value, an edit that cannot be made changes nothing. Copies share the engine;
// a document made by GetObject or GetElementObject has its own. All operations are virtual.
class JsonDocument {
 public:
  // Sets the root name and sets up an engine; the document has none when the script control
  // cannot be created.
  JsonDocument();
  // The same, but each engine set-up, at construction and in Parse, takes an engine ready in
  // the supply when there is one, and the engines let go of go back to it; the supply must
  // outlive the document and its copies.
  explicit JsonDocument(ReadyEngines& engines);
  virtual ~JsonDocument();
  // A copy shares the engine, so changes through one are seen through the other.
  JsonDocument(const JsonDocument& other);
  JsonDocument& operator=(const JsonDocument& other);

  // A new document sharing this one's engine.
  [[nodiscard]] virtual JsonDocument Copy() const;
  // Creates a new engine (keeping the old one when that fails), loads the script and makes the
  // value an empty object; or takes an engine ready in the document's supply, which is the same.
  virtual void SetUpEngine();
  // Parses the JSON text in a fresh engine. True when the value is neither null nor undefined;
  // false for text that is not JSON, "null", the empty text, and without an engine.
  virtual bool Parse(const Text& text);
  // The compact JSON text of the value; empty for a value JSON cannot express.
  [[nodiscard]] virtual Text ToJson();
  // The member becomes the value; as JSON an empty value stands for "{}".
  virtual void SetValue(const Text& path, const Text& value, ValueForm form = ValueForm::Text);
  // The member becomes what the JSON text describes; unchanged when the text is not JSON.
  virtual void SetJson(const Text& path, const Text& json);
  // The member becomes the number, written as toText writes it; an infinity or NaN changes
  // nothing.
  virtual void SetNumber(const Text& path, double number);
  // The member as a number: strings that spell one, true as -1; otherwise 0.
  [[nodiscard]] virtual double GetNumber(const Text& path);
  // The member's JSON text; empty when missing.
  [[nodiscard]] virtual Text GetJson(const Text& path);
  // The member as text: strings as they are, numbers as toText writes them, true "-1", false
  // "0", objects by the engine's string conversion; empty when missing or null. As JSON, the
  // member's JSON text.
  [[nodiscard]] virtual Text GetText(const Text& path, ValueForm form = ValueForm::Text);
  // A new, independent document holding a JSON copy of the member; its value is null when the
  // member is missing.
  [[nodiscard]] virtual JsonDocument GetObject(const Text& path);
  // Own members of an object, elements of an array; -2 for null or a missing last member, 0
  // when the path runs through a missing member.
  [[nodiscard]] virtual std::int32_t GetCount(const Text& path = Text());
  // Pushes the value onto the array at the path (the root when empty), which is made an array
  // first if it is not one; unchanged when JSON is asked for and the text is not JSON.
  virtual void Append(const Text& value, const Text& path = Text(),
                      ValueForm form = ValueForm::Text);
  // As GetObject, for the element of the array at the path (the root when empty).
  [[nodiscard]] virtual JsonDocument GetElementObject(std::int32_t index,
                                                      const Text& path = Text());
  // The element read as text by the engine's conversion, or its JSON text; empty when missing.
  [[nodiscard]] virtual Text GetElementText(std::int32_t index, const Text& path = Text(),
                                            ValueForm form = ValueForm::Text);
  // The root's element (or member) at the index becomes the value.
  virtual void SetElement(std::int32_t index, const Text& value, ValueForm form = ValueForm::Text);
  // Removes one element of a root array; a negative index counts from the end.
  virtual void RemoveElement(std::int32_t index);
  // Deletes the member; nothing changes when the path runs through a missing member.
  virtual void RemoveMember(const Text& path);
  // The root becomes an empty object (Null, Object) or an empty array (Array); any other code
  // changes nothing.
  virtual void Reset(JsonType type);
  // The root becomes the value; unchanged when JSON is asked for and the text is not JSON.
  virtual void SetRoot(const Text& value, ValueForm form = ValueForm::Text);
  // True when the member is neither null nor undefined; false when it cannot be evaluated.
  [[nodiscard]] virtual bool Exists(const Text& path);
  // Replaces names by the member names of the object (indexes of the array) at the path and
  // gives their number; an empty list and 0 when there are none or the path fails.
  virtual std::int32_t GetMemberNames(TextArray& names, const Text& path = Text());
  // The type of the value at the path (the root when empty); Unknown when it cannot be
  // evaluated.
  [[nodiscard]] virtual JsonType GetType(const Text& path = Text());
  // The root becomes an empty object.
  virtual void Clear();

 private:
  enum class Method { AddCode, Eval };

  // Lets go of the engine reference; a supply, when the document has one, takes it over.
  void releaseEngine();
  void run(Method method, const Text& script);
  [[nodiscard]] Text evalText(const Text& script);
  [[nodiscard]] double evalNumber(const Text& script);
  [[nodiscard]] bool evalTruth(const Text& script);
  [[nodiscard]] Text dotJoin(const Text& path) const;
  [[nodiscard]] Text bracketJoin(const Text& path) const;
  [[nodiscard]] Text optionalJoin(const Text& path) const;
  [[nodiscard]] Text valueScript(const Text& value, ValueForm form) const;
  [[nodiscard]] JsonDocument documentOf(const Text& jsonScript);

  friend class ReadyEngines;

  Text rootName_;
  DispatchObject engine_;
  ReadyEngines* readyEngines_ = nullptr;
};

}  // namespace idq
