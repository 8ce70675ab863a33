#include "app/fetch/WebLookupFetch.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "text/Ascii.h"
#include "text/TextOps.h"
#include "web/Url.h"
#include "web/WebRequest.h"

namespace idq {
namespace {

// A reason that quotes the request's path (and so the number) or the header's value (and so
// the code) is given in general words instead.
Text withoutSecrets(const Text& reason, const Text& requestAddress, const Text& headerText) {
  const Text path = UrlPath(requestAddress);
  const int lastSpace = findLast(headerText, " ", CaseMode::Exact);
  const Text code =
      lastSpace == -1 ? headerText : mid(headerText, lastSpace + 1, length(headerText));
  const bool quotesPath = find(reason, path, CaseMode::Exact) != -1;
  const bool quotesCode = !code.isEmpty() && find(reason, code, CaseMode::Exact) != -1;
  return quotesPath || quotesCode ? Text("the exchange failed") : reason;
}

// The value of the first header line with the name (any case), trimmed; empty without one.
Text headerValue(const Text& headerBlock, std::string_view name) {
  std::string_view rest = headerBlock.view();
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const auto colon = line.find(':');
    if (colon != name.size() || !ascii::equalsIgnoringCase(line.substr(0, colon), name)) continue;
    line.remove_prefix(colon + 1);
    const auto first = line.find_first_not_of(" \t");
    const auto last = line.find_last_not_of(" \t\r");
    if (first == std::string_view::npos) return Text();
    return Text(line.substr(first, last - first + 1));
  }
  return Text();
}

// The lookup's kind of a transfer failure, with the limit it ran into.
struct KindAndLimit {
  FetchFailure kind = FetchFailure::None;
  long long limit = 0;
};

KindAndLimit kindOf(WebFailure failure, const WebTimeouts& timeouts, std::size_t bodyLimit) {
  switch (failure) {
    case WebFailure::None:
      return {};
    case WebFailure::HostNotFound:
      return {FetchFailure::HostNotFound};
    case WebFailure::NoConnection:
      return {FetchFailure::NoConnection};
    case WebFailure::ConnectTimeout:
      return {FetchFailure::ConnectTimeout, std::min(timeouts.connect, timeouts.total).count()};
    case WebFailure::Stalled:
      return {FetchFailure::NoAnswer, timeouts.stall.count()};
    case WebFailure::TotalTimeout:
      return {FetchFailure::TotalTimeout, timeouts.total.count()};
    case WebFailure::Tls:
      return {FetchFailure::Tls};
    case WebFailure::TrustStore:
      return {FetchFailure::CaStore};
    case WebFailure::ClosedEarly:
      return {FetchFailure::ClosedEarly};
    case WebFailure::Broken:
      return {FetchFailure::Broken};
    case WebFailure::CutAtLimit:
      return {FetchFailure::CutAtLimit, static_cast<long long>(bodyLimit)};
    case WebFailure::Cancelled:
    case WebFailure::HeldBack:
      return {FetchFailure::Cancelled};
    case WebFailure::SetUp:
    case WebFailure::Other:
      break;
  }
  return {FetchFailure::Other};
}

}  // namespace

WebLookupFetch::WebLookupFetch(WebTimeouts timeouts) : timeouts_(timeouts) { PrepareWebRequest(); }

void WebLookupFetch::prepareAhead() { LoadWebTrust(); }

void WebLookupFetch::connectAhead(const Text& requestAddress) {
  static_cast<void>(ConnectWebAhead(requestAddress));
}

FetchResult WebLookupFetch::fetch(const Text& requestAddress, const Text& headerText) {
  // A supplied empty cookie list switches cookie handling off for the request; the completed
  // headers, the answer's headers and its cookies are not needed.
  Text cookies;
  Text answerCookies;
  Text headers = headerText;
  Text answerHeaders;
  int status = 0;
  Text failure;
  WebFailure failureKind = WebFailure::None;
  WebRequestParameters parameters;
  parameters.cookies = &cookies;
  parameters.answerCookies = &answerCookies;
  parameters.headers = &headers;
  parameters.answerHeaders = &answerHeaders;
  parameters.redirects = Redirects::DoNotFollow;
  parameters.bodyLimit = kBodyLimit;
  parameters.status = &status;
  parameters.failure = &failure;
  parameters.failureKind = &failureKind;
  parameters.timeouts = timeouts_;
  parameters.cancel = &cancel_;
  parameters.sendGate = sendGate_;
  parameters.whileWaiting = whileWaiting_;
  Bytes body = WebRequest(requestAddress, parameters);

  KindAndLimit kind = kindOf(failureKind, timeouts_, kBodyLimit);
  if (failure.isEmpty() && IsErrorStatus(status)) {
    failure = Text("HTTP status " + std::to_string(status));
    kind = {FetchFailure::HttpStatus};
  }
  FetchResult result;
  // The body was read into room made ahead of the bytes to come; it is kept until the next
  // query, so without the room.
  result.body = Bytes(body.view());
  result.status = status;
  result.failure = withoutSecrets(failure, requestAddress, headerText);
  result.retryAfter = headerValue(answerHeaders, "Retry-After");
  result.failureKind = kind.kind;
  result.failureLimit = kind.limit;
  result.heldBack = failureKind == WebFailure::HeldBack;
  return result;
}

}  // namespace idq
