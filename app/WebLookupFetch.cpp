#include "app/WebLookupFetch.h"

#include "web/WebRequest.h"

namespace idq {

Bytes WebLookupFetch::fetch(const Text& requestAddress, const Text& headerText) {
  // A supplied empty cookie list switches cookie handling off for the request; the completed
  // headers, the answer's headers and its cookies are not needed.
  Text cookies;
  Text answerCookies;
  Text headers = headerText;
  Text answerHeaders;
  WebRequestParameters parameters;
  parameters.method = 0;
  parameters.bodyText = Text();
  parameters.cookies = &cookies;
  parameters.answerCookies = &answerCookies;
  parameters.headers = &headers;
  parameters.answerHeaders = &answerHeaders;
  parameters.redirects = Redirects::DoNotFollow;
  parameters.proxy = Text();
  parameters.mergeCookies = CookieMerging::Merge;
  return WebRequest(requestAddress, parameters);
}

}  // namespace idq
