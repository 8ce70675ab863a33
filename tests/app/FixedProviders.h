#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/CardQuery.h"

namespace idq::testing_support {

// Gives one fixed body per call and counts the calls.
class FixedFetch : public LookupFetch {
 public:
  Bytes body;
  int calls = 0;
  std::function<void()> during;  // runs inside the request, e.g. to look at the cursor
  Bytes fetch(const Text&, const Text&) override {
    ++calls;
    if (during) during();
    return body;
  }
};

class PassThroughDecoding : public AnswerDecoding {
 public:
  Text decode(const Text& text) override { return text; }
};

// Parses any non-empty text and answers each path from a fixed table.
class FixedDocuments : public AnswerDocumentFactory {
 public:
  std::map<std::string, std::string> fields;
  std::unique_ptr<AnswerDocument> construct() override {
    class Document : public AnswerDocument {
     public:
      explicit Document(const std::map<std::string, std::string>& fields) : fields_(fields) {}
      bool Parse(const Text& text) override { return !text.isEmpty(); }
      Text GetText(const Text& path) override {
        const auto found = fields_.find(path.bytes());
        return found == fields_.end() ? Text() : Text(found->second);
      }

     private:
      const std::map<std::string, std::string>& fields_;
    };
    return std::make_unique<Document>(fields);
  }
};

}  // namespace idq::testing_support
