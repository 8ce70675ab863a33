#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/query/CardQuery.h"
#include "text/Text.h"

namespace idq {

// What one lookup gave, kept as small as a list of many thousands needs: how it ended, the
// status, the failure's words when it failed and the nine field values when it was shown; the
// label is made again from them.
class BatchAnswer {
 public:
  BatchAnswer() = default;
  BatchAnswer(const QueryOutcome& outcome, const std::vector<Text>& values);
  // Made again from what the accessors give, as a journal keeps it: the failure (UTF-8) counts
  // only when failed and the values only when shown.
  [[nodiscard]] static BatchAnswer fromParts(QueryEnd end, int status, std::string failureUtf8,
                                             const std::vector<Text>& values);

  [[nodiscard]] QueryEnd end() const { return end_; }
  [[nodiscard]] int status() const { return status_; }
  // UTF-8; empty unless the lookup failed.
  [[nodiscard]] const std::string& failure() const { return failure_; }
  // What kind of failure it was and the limit it ran into, for the user's words
  // (MessageCatalogue::fetchFailure); None unless the lookup failed.
  [[nodiscard]] FetchFailure failureKind() const { return failureKind_; }
  [[nodiscard]] long long failureLimit() const { return failureLimit_; }
  // The nine values (GBK) in reading order when shown; none otherwise.
  [[nodiscard]] std::vector<Text> values() const;
  // True when the service refused the application code: every further lookup would be too.
  [[nodiscard]] bool refusesTheCode() const;

 private:
  QueryEnd end_ = QueryEnd::Failed;
  std::int16_t status_ = 0;
  std::string failure_;
  FetchFailure failureKind_ = FetchFailure::None;
  std::int32_t failureLimit_ = 0;
  // Each value as its length in four bytes, then its bytes.
  std::string values_;
};

}  // namespace idq
