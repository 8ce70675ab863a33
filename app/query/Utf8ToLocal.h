#pragma once

#include "app/query/QueryServices.h"
#include "text/Text.h"

namespace idq {

// The service's UTF-8 answer as GBK text. Invalid UTF-8 and characters GBK cannot hold come
// out as "?"; the empty text gives the empty text.
[[nodiscard]] Text Utf8ToLocal(const Text& utf8Text);

// The card query's answer decoding.
class Utf8AnswerDecoding final : public AnswerDecoding {
 public:
  Text decode(const Text& utf8Text) override { return Utf8ToLocal(utf8Text); }
};

}  // namespace idq
