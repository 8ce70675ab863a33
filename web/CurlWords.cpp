#include "web/detail/CurlWords.h"

#include "text/Ascii.h"

namespace idq::detail {

// The object name as written, with only the bytes a URL cannot carry raw percent-encoded.
std::string encodeObjectName(std::string_view name) {
  return ascii::percentEncode(name,
                              [](unsigned char byte) { return byte <= 0x20 || byte >= 0x7F; });
}

const char* verbOf(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get:
      return "GET";
    case HttpMethod::Post:
      return "POST";
    case HttpMethod::Head:
      return "HEAD";
    case HttpMethod::Put:
      return "PUT";
    case HttpMethod::Options:
      return "OPTIONS";
    case HttpMethod::Delete:
      return "DELETE";
    case HttpMethod::Trace:
      return "TRACE";
    case HttpMethod::Connect:
      return "CONNECT";
  }
  return "GET";
}

// A header value cannot carry a line break; the agent ends at the first one.
std::string agentLine(std::string_view agent) {
  return std::string(agent.substr(0, agent.find_first_of("\r\n")));
}

// The kind of a failure that none of the transfer's own checks explains.
WebFailure failureOf(CURLcode result, bool connected) {
  switch (result) {
    case CURLE_OK:
      return WebFailure::None;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return WebFailure::HostNotFound;
    case CURLE_COULDNT_CONNECT:
      return WebFailure::NoConnection;
    // The connect time-out ends the time before the connection stands (TLS included), the
    // total time-out any time after.
    case CURLE_OPERATION_TIMEDOUT:
      return connected ? WebFailure::TotalTimeout : WebFailure::ConnectTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
      return WebFailure::Tls;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return WebFailure::Broken;
    default:
      return WebFailure::Other;
  }
}

}  // namespace idq::detail
