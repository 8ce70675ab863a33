#pragma once

#include <memory>

#include "app/query/QueryServices.h"
#include "json/JsonDocument.h"
#include "json/ReadyEngines.h"

namespace idq {

// The card query's answer document: a JsonDocument read with plain text reads.
class JsonAnswerDocument final : public AnswerDocument {
 public:
  JsonAnswerDocument() = default;
  // Its engines come from the supply when it has them ready.
  explicit JsonAnswerDocument(ReadyEngines& engines) : document_(engines) {}

  bool Parse(const Text& text) override { return document_.Parse(text); }
  Text GetText(const Text& path) override { return document_.GetText(path, ValueForm::Text); }

 private:
  JsonDocument document_;
};

// Makes one JsonAnswerDocument, with its own engine, per query. The two engines a query needs
// are set up ahead in idle time, and the ones it lets go of end then too; whatever is not ready
// yet is set up when it is needed.
class JsonAnswerDocumentFactory final : public AnswerDocumentFactory {
 public:
  std::unique_ptr<AnswerDocument> construct() override;
  // Ends one engine the last query let go of, or sets up one that the next query takes.
  bool prepareAhead() override { return engines_.releaseRetired() || engines_.prepareOne(); }

 private:
  ReadyEngines engines_;
};

}  // namespace idq
