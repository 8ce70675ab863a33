#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "text/Bytes.h"
#include "text/Text.h"
#include "web/WebSendGate.h"

namespace idq {

// The windows as the query sees them.
class QueryView {
 public:
  virtual ~QueryView() = default;
  // The text of the card-number edit box; empty when the box is empty.
  virtual Text cardNumberText() = 0;
  // Replaces the text of the result label.
  virtual void showResult(const Text& text) = 0;
  virtual void hideQueryWindow() = 0;
  // Opens the notice modally with no owner and returns once it is closed.
  virtual void openNotice() = 0;
};

// An HTTP status from which on the service refused the request.
constexpr int kFirstErrorStatus = 400;

[[nodiscard]] constexpr bool IsErrorStatus(int status) { return status >= kFirstErrorStatus; }

// The statuses by which the service refuses the application code itself: only another code can
// help.
[[nodiscard]] constexpr bool IsCodeRefusalStatus(int status) {
  return status == 401 || status == 403;
}

// What kind of failure ended a lookup; the message catalogue words each in the user's language.
enum class FetchFailure : unsigned char {
  None,
  // The service answered with an error status.
  HttpStatus,
  HostNotFound,
  NoConnection,
  // No connection within the limit.
  ConnectTimeout,
  // Connected, but no answer came within the limit.
  NoAnswer,
  // The whole exchange took longer than the limit.
  TotalTimeout,
  Tls,
  // The CA store that verifies the service could not be loaded.
  CaStore,
  // The connection closed before the answer came; the lookup was not sent again.
  ClosedEarly,
  // The connection broke off during the exchange.
  Broken,
  // The answer was longer than the limit.
  CutAtLimit,
  Cancelled,
  // The lookup module could not be loaded.
  NoModule,
  // Anything else; the failure text says what.
  Other,
};

// The kind as a machine word for JSON ("http-status", "no-connection", ...); empty for None.
[[nodiscard]] constexpr std::string_view failureWord(FetchFailure kind) {
  switch (kind) {
    case FetchFailure::None:
      return {};
    case FetchFailure::HttpStatus:
      return "http-status";
    case FetchFailure::HostNotFound:
      return "host-not-found";
    case FetchFailure::NoConnection:
      return "no-connection";
    case FetchFailure::ConnectTimeout:
      return "connect-timeout";
    case FetchFailure::NoAnswer:
      return "no-answer";
    case FetchFailure::TotalTimeout:
      return "total-timeout";
    case FetchFailure::Tls:
      return "tls";
    case FetchFailure::CaStore:
      return "ca-store";
    case FetchFailure::ClosedEarly:
      return "closed-early";
    case FetchFailure::Broken:
      return "broken";
    case FetchFailure::CutAtLimit:
      return "cut-at-limit";
    case FetchFailure::Cancelled:
      return "cancelled";
    case FetchFailure::NoModule:
      return "no-module";
    case FetchFailure::Other:
      return "other";
  }
  return "other";
}

// What one exchange with the service gave.
struct FetchResult {
  // The answer body; empty when no answer came.
  Bytes body;
  // The answer's HTTP status; 0 when no answer came.
  int status = 0;
  // Why the exchange failed (no connection, TLS refused, a time-out, an HTTP error status, an
  // answer cut at its limit), in English words of the transfer library that hold neither the
  // number nor the code; empty when it did not fail. Users are told `failureKind` instead.
  Text failure;
  // The answer's Retry-After value as sent (how long a busy service asks to be left alone);
  // empty when it sent none.
  Text retryAfter = Text();
  // The kind of the failure; None when it did not fail, and Other for a failure text without
  // a kind.
  FetchFailure failureKind = FetchFailure::None;
  // The limit the exchange ran into: milliseconds for a time-out, bytes for an answer cut;
  // else 0.
  long long failureLimit = 0;
  // The request waited at its send gate and never went out: nothing was asked, nothing paid.
  bool heldBack = false;
};

// The kind of the result's failure: its own, Other for a failure without one, None when it did
// not fail.
[[nodiscard]] inline FetchFailure failureKindOf(const FetchResult& result) {
  if (result.failure.isEmpty()) return FetchFailure::None;
  return result.failureKind == FetchFailure::None ? FetchFailure::Other : result.failureKind;
}

// One GET of the lookup service.
class LookupFetch {
 public:
  virtual ~LookupFetch() = default;
  virtual FetchResult fetch(const Text& requestAddress, const Text& headerText) = 0;
  // Does ahead, on the thread that will fetch, what the first fetch would otherwise do first.
  virtual void prepareAhead() {}
  // Opens ahead, on the thread that will fetch, the connection that a fetch of an address with
  // the same scheme, host and port would open, sending nothing; it may do nothing at all.
  virtual void connectAhead([[maybe_unused]] const Text& requestAddress) {}
  // The fetches from now on wait at `gate`, once connected, before the request goes out; null:
  // they go at once. A fetch that cannot wait ignores it.
  virtual void holdSendsAt([[maybe_unused]] WebSendGate* gate) {}
  // True when fetches wait at the gate given to holdSendsAt.
  [[nodiscard]] virtual bool holdsSends() const { return false; }
  // While a fetch from now on awaits its answer, `step` is called on its thread, one short step
  // of other work at a time, until it gives false; empty: none. A fetch may never call it.
  virtual void workWhileWaiting([[maybe_unused]] std::function<bool()> step) {}
  // The program is closing: ends a fetch under way on another thread as soon as it can, and
  // every later fetch at once, each as a failure. Any thread may call it.
  virtual void cancel() {}
};

// UTF-8 answer text to local (GBK) text.
class AnswerDecoding {
 public:
  virtual ~AnswerDecoding() = default;
  virtual Text decode(const Text& utf8Text) = 0;
};

// One parsed answer.
class AnswerDocument {
 public:
  virtual ~AnswerDocument() = default;
  // True when the text is JSON whose value is neither null nor undefined.
  virtual bool Parse(const Text& text) = 0;
  // The value at a path as text; empty when it is missing or null.
  virtual Text GetText(const Text& path) = 0;
};

// Makes the document each query owns for its length.
class AnswerDocumentFactory {
 public:
  virtual ~AnswerDocumentFactory() = default;
  virtual std::unique_ptr<AnswerDocument> construct() = 0;
  // One step, made in idle time, of the work that the next query's document would otherwise
  // do while the user waits; false when nothing is left to do.
  virtual bool prepareAhead() { return false; }
};

struct CardQueryServices {
  QueryView& view;
  LookupFetch& fetch;
  AnswerDecoding& decoding;
  AnswerDocumentFactory& documents;
};

}  // namespace idq
