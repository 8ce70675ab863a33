#pragma once

#include <curl/curl.h>

#include <string>
#include <string_view>

#include "web/WebRequest.h"

// How a request's parts are spelled for libcurl, and what its results mean for us.
namespace idq::detail {

// The object name as written, with only the bytes a URL cannot carry raw percent-encoded.
[[nodiscard]] std::string encodeObjectName(std::string_view name);

// The verb of the request line.
[[nodiscard]] const char* verbOf(HttpMethod method);

// A header value cannot carry a line break; the agent ends at the first one.
[[nodiscard]] std::string agentLine(std::string_view agent);

// The kind of a failure that none of the transfer's own checks explains.
[[nodiscard]] WebFailure failureOf(CURLcode result, bool connected);

}  // namespace idq::detail
