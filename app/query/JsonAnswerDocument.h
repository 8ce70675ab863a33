#pragma once

#include <memory>

#include "app/query/QueryServices.h"
#include "json/JsonDocument.h"

namespace idq {

// The card query's answer document: a JsonDocument read with plain text reads.
class JsonAnswerDocument final : public AnswerDocument {
 public:
  bool Parse(const Text& text) override { return document_.Parse(text); }
  Text GetText(const Text& path) override { return document_.GetText(path, ValueForm::Text); }

 private:
  JsonDocument document_;
};

// Makes one JsonAnswerDocument, with its own engine, per query.
class JsonAnswerDocumentFactory final : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override;
};

}  // namespace idq
