#include "app/batch/BatchAnswer.h"

#include <cstring>
#include <utility>

#include "text/CodePage.h"

namespace idq {

BatchAnswer::BatchAnswer(const QueryOutcome& outcome, const std::vector<Text>& values)
    : end_(outcome.end),
      status_(static_cast<std::int16_t>(outcome.status)),
      failure_(outcome.end == QueryEnd::Failed ? gbkToUtf8(outcome.failure.view()) : ""),
      failureKind_(outcome.end != QueryEnd::Failed             ? FetchFailure::None
                   : outcome.failureKind == FetchFailure::None ? FetchFailure::Other
                                                               : outcome.failureKind),
      failureLimit_(static_cast<std::int32_t>(outcome.failureLimit)) {
  if (end_ != QueryEnd::Shown) return;
  for (const Text& value : values) {
    const auto length = static_cast<std::uint32_t>(value.view().size());
    char bytes[sizeof length];
    std::memcpy(bytes, &length, sizeof length);
    values_.append(bytes, sizeof length);
    values_.append(value.view());
  }
  values_.shrink_to_fit();
}

BatchAnswer BatchAnswer::fromParts(QueryEnd end, int status, std::string failureUtf8,
                                   const std::vector<Text>& values) {
  QueryOutcome outcome;
  outcome.end = end;
  outcome.status = status;
  BatchAnswer answer(outcome, values);
  if (end == QueryEnd::Failed) answer.failure_ = std::move(failureUtf8);
  return answer;
}

std::vector<Text> BatchAnswer::values() const {
  std::vector<Text> values;
  for (std::size_t at = 0; at + sizeof(std::uint32_t) <= values_.size();) {
    std::uint32_t length = 0;
    std::memcpy(&length, values_.data() + at, sizeof length);
    at += sizeof length;
    values.emplace_back(std::string_view(values_).substr(at, length));
    at += length;
  }
  return values;
}

bool BatchAnswer::refusesTheCode() const {
  QueryOutcome outcome;
  outcome.end = end_;
  outcome.status = status_;
  return codeRefused(outcome);
}

}  // namespace idq
