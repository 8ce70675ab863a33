#pragma once

#include <cstddef>
#include <vector>

#include "app/query/AppState.h"
#include "app/query/QueryServices.h"

namespace idq {

// How one query ended.
enum class QueryEnd {
  // The label shows the answer's four lines.
  Shown,
  // The label shows the heading: a digit group out of range, or an answer that is not JSON.
  Heading,
  // The service gave nothing: the notice was opened.
  Notice,
  // The exchange failed; the label shows the heading, or the notice was opened when no answer
  // came at all.
  Failed,
};

struct QueryOutcome {
  QueryEnd end = QueryEnd::Heading;
  // The answer's HTTP status; 0 when no answer came.
  int status = 0;
  // Why the exchange failed, in the transfer library's English words; empty unless `end` is
  // Failed.
  Text failure;
  // What the user is told of it (MessageCatalogue::fetchFailure); None unless `end` is Failed.
  FetchFailure failureKind = FetchFailure::None;
  long long failureLimit = 0;
};

// The query button's procedure: one lookup of the card number in the edit box, ending with
// the result label showing the answer's four lines or the heading. A number whose digit groups
// fail (digitGroupsPass) shows the heading at once and is not sent. An answer with an HTTP
// error status is a refusal, never a result: the label shows the heading.
QueryOutcome CardQuery(AppState& state, CardQueryServices& services);

// The address the query asks for a card number: the base address, the lookup path and the
// query with the number percent-encoded. With an empty number, it names the same place.
[[nodiscard]] Text CardRequestAddress(const AppState& state, const Text& cardNumber);

// The header text the query sends with it: the application code's line.
[[nodiscard]] Text CardRequestHeader(const AppState& state);

// True when CardQuery sends this number (GBK, as typed) to the service: its digit groups pass
// (digitGroupsPass). Any other shows the heading at once, and costs nothing.
[[nodiscard]] bool CardQuerySends(const Text& cardNumber);

// True when the service refused the application code (HTTP status 401 or 403): only another
// code can help.
[[nodiscard]] bool codeRefused(const QueryOutcome& outcome);

// What the label shows for anything but an answer shown.
[[nodiscard]] Text CardQueryHeading();

// The answer's fields in reading order: 9 of them, "result.cardNo" first; empty past the last.
constexpr std::size_t kCardQueryFieldCount = 9;
[[nodiscard]] Text CardQueryFieldPath(std::size_t field);

// The four lines the label shows for the nine field values (GBK) in reading order, as the query
// builds them from an answer; a missing value is empty.
[[nodiscard]] Text CardQueryAnswerText(const std::vector<Text>& values);

// Every fixed text the result label can show after a query, the heading and the nine labels,
// one per line, and a line of the digits and signs the values hold; for making glyphs ahead.
[[nodiscard]] Text CardQueryLabelTexts();

}  // namespace idq
