/*
 * Gives each query its own answer document, with engines from one supply.
 */
#include "app/query/JsonAnswerDocument.h"

namespace idq {

std::unique_ptr<AnswerDocument> JsonAnswerDocumentFactory::construct() {
  return std::make_unique<JsonAnswerDocument>(engines_);
}

}  // namespace idq
