#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/Text.h"

namespace idq {

// One field as the card query read it from the answer.
struct FieldRead {
  Text path;   // "result.cardNo", ...
  Text value;  // GBK
};

// A label's text for a terminal: UTF-8, one line per label line, without the empty
// lines it starts with, ending in one line break. Control characters other than line breaks
// and tabs come out as "?", so that no answer can drive the terminal.
[[nodiscard]] std::string resultBlock(const Text& labelText);

// The text as a JSON string literal, quotes included. Invalid UTF-8 becomes U+FFFD.
[[nodiscard]] std::string jsonString(std::string_view utf8);

// One line of JSON for a number as typed (UTF-8): {"number":..., "shown":false} when the
// heading was shown (no field read), with "failed":<why> when the lookup failed (`failure`,
// UTF-8, not empty), else "shown":true and each field read under its answer name (the path
// without "result."). Ends in a line break.
[[nodiscard]] std::string resultJson(std::string_view typed, const std::vector<FieldRead>& reads,
                                     std::string_view failure = {});

}  // namespace idq
