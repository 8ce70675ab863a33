#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace idq::table {

// What a part of a package is read into, event by event. Names are local names: the
// prefix is dropped, so "x:c" and "c" are the same element.
class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // `attributes` alternate names and values and end with a null name.
  virtual void start(std::string_view name, const char** attributes) = 0;
  virtual void end(std::string_view name) = 0;
  virtual void text(std::string_view characters) = 0;
  // True once the handler wants no more of the document.
  [[nodiscard]] virtual bool stopped() const { return false; }
};

// A name without its prefix: "c" for "x:c"; empty for a namespace declaration.
[[nodiscard]] std::string_view xmlLocalName(const char* name);
// The value of the attribute of that local name, or null.
[[nodiscard]] const char* xmlAttribute(const char** attributes, std::string_view name);

// One XML document fed in pieces. A document type declaration ends it as malformed, so no
// entity of a document's own (and none from outside) is ever expanded.
class XmlReader {
 public:
  explicit XmlReader(XmlHandler& handler);
  ~XmlReader();
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // Parses the next piece; `last` for the end of the document. False once the document is
  // not well formed (and for every later call).
  [[nodiscard]] bool feed(const char* data, std::size_t length, bool last);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

}  // namespace idq::table
