#include "web/WebRequest.h"

#include "text/TextOps.h"
#include "web/HeaderText.h"
#include "web/Url.h"
#include "web/detail/ConnectAhead.h"
#include "web/detail/CurlTransfer.h"
#include "web/detail/SharePool.h"
#include "web/detail/TrustStore.h"

namespace idq {
namespace {

const Text kDefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
constexpr int kAnswerHeaderSpaces = 5000;

// The agent a header text asks for, or the default one when it names none.
Text RequestAgent(const Text& headers) {
  if (find(headers, "User-Agent:", CaseMode::IgnoreCase) == -1) return kDefaultAgent;
  // The marker search is case-sensitive; a lower-case name falls through to the whole text.
  const Text agent = trim(TextBetween(concat(headers, "\r\n"), "User-Agent:", "\r\n"));
  if (!agent.isEmpty()) return agent;
  return ValueAfterColon(headers);
}

// The header text with the default lines it lacks; the tests match anywhere in the text.
Text CompleteRequestHeaders(const Text& headers, const Text& address, HttpMethod method,
                            const Text& cookies) {
  Text result = headers;
  if (result.isEmpty()) {
    result = "Accept: */*";
  } else if (find(result, "Accept:", CaseMode::Exact) == -1) {
    result = concat(result, "\r\nAccept: */*");
  }
  if (find(result, "Referer:", CaseMode::Exact) == -1) {
    result = concat(result, "\r\nReferer: ", address);
  }
  if (find(result, "Accept-Language:", CaseMode::Exact) == -1) {
    result = concat(result, "\r\nAccept-Language: zh-cn");
  }
  if (method == HttpMethod::Post && find(result, "Content-Type:", CaseMode::Exact) == -1) {
    result = concat(result, "\r\nContent-Type: application/x-www-form-urlencoded");
  }
  if (!cookies.isEmpty()) {
    result = find(cookies, "Cookie:", CaseMode::Exact) != -1
                 ? concat(result, "\r\n", cookies)
                 : concat(result, "\r\nCookie: ", cookies);
  }
  return result;
}

}  // namespace

HttpMethod HttpMethodFromNumber(int number) {
  return number >= 0 && number <= 7 ? static_cast<HttpMethod>(number) : HttpMethod::Get;
}

Bytes WebRequest(const Text& address, const WebRequestParameters& parameters) {
  // Omitted variables are stand-ins whose values are dropped at the end.
  Text ownCookies;
  Text ownAnswerCookies;
  Text ownHeaders;
  Text ownAnswerHeaders;
  Bytes ownBodyBytes;
  const bool cookiesSupplied = parameters.cookies != nullptr;
  Text& cookies = cookiesSupplied ? *parameters.cookies : ownCookies;
  Text& answerCookies = parameters.answerCookies ? *parameters.answerCookies : ownAnswerCookies;
  Text& headers = parameters.headers ? *parameters.headers : ownHeaders;
  Text& answerHeaders = parameters.answerHeaders ? *parameters.answerHeaders : ownAnswerHeaders;
  Bytes& bodyBytes = parameters.bodyBytes ? *parameters.bodyBytes : ownBodyBytes;

  const HttpMethod method = parameters.method;
  UrlEndpoint endpoint = UrlEndpointOf(address);

  detail::TransferTarget target;
  target.scheme = endpoint.secure ? detail::Scheme::Https : detail::Scheme::Http;
  target.host = std::move(endpoint.host);
  target.port = endpoint.port;
  target.objectName = UrlPath(address);
  target.method = method;
  target.agent = RequestAgent(headers);
  target.proxy = parameters.proxy;
  target.redirects = parameters.redirects;
  target.cookieEngine =
      cookiesSupplied ? detail::CookieEngine::Off : detail::CookieEngine::ForThisCall;
  target.bodyLimit = parameters.bodyLimit;
  target.timeouts = parameters.timeouts;
  target.cancel = parameters.cancel;
  target.sendGate = parameters.sendGate;
  target.whileWaiting = parameters.whileWaiting;

  detail::TransferAnswer answer;
  {
    detail::CurlTransfer transfer;
    if (!transfer.open(target)) {
      if (parameters.failure) *parameters.failure = "the request could not be set up";
      if (parameters.failureKind) *parameters.failureKind = WebFailure::SetUp;
      if (parameters.status) *parameters.status = 0;
      return {};
    }

    headers = CompleteRequestHeaders(headers, address, method, cookies);
    const Bytes* body = nullptr;
    if (method != HttpMethod::Get) {
      if (bodyBytes.isEmpty()) bodyBytes = toBytes(parameters.bodyText);
      body = &bodyBytes;
    }
    answer = transfer.send(headers, body);
  }

  // The spaces stand only for "no answer at all"; a received block is kept whole.
  answerHeaders = answer.answered ? answer.rawHeaders : spaces(kAnswerHeaderSpaces);
  answerHeaders = replace(answerHeaders, "Set-Cookie", "Set-Cookie", CaseMode::IgnoreCase);
  answerCookies = GatherAnswerCookies(answerHeaders);
  if (parameters.mergeCookies == CookieMerging::Merge && cookiesSupplied) {
    answerCookies = MergeCookies(cookies, answerCookies);
  }
  if (parameters.status) *parameters.status = answer.status;
  if (parameters.failure) *parameters.failure = std::move(answer.failure);
  if (parameters.failureKind) *parameters.failureKind = answer.failureKind;
  return std::move(answer.body);
}

void PrepareWebRequest() { detail::CurlTransfer::initialise(); }

void PrepareWebTrust() { detail::CurlTransfer::prepareTrust(); }

void LoadWebTrust() {
  PrepareWebRequest();
  detail::LoadTrustStore();
}

void PrepareWebTrustFor(const Text& address) {
  if (UrlEndpointOf(address).secure) PrepareWebTrust();
}

bool ConnectWebAhead(const Text& address) {
  const UrlEndpoint endpoint = UrlEndpointOf(address);
  return detail::StartConnectionAhead(
      detail::ConnectionKeyOf(endpoint.secure, endpoint.host, endpoint.port));
}

void SetKeptConnections(int count) { detail::SetIdleShareLimit(count); }

}  // namespace idq
