#pragma once

#include <functional>
#include <memory>

#include "text/Bytes.h"
#include "text/Text.h"
#include "web/WebRequest.h"

namespace idq::detail {

enum class Scheme { Http, Https };
enum class CookieEngine { Off, ForThisCall };

// Where one exchange goes and how; the host is lower-case and without port.
struct TransferTarget {
  Scheme scheme = Scheme::Http;
  Text host;
  int port = 80;
  Text objectName = "/";
  HttpMethod method = HttpMethod::Get;
  Text agent;
  Text proxy;
  Redirects redirects = Redirects::Follow;
  CookieEngine cookieEngine = CookieEngine::Off;
  // The body stops here: past it the exchange ends and what came is kept.
  std::size_t bodyLimit = Bytes::kMaxLength;
  WebTimeouts timeouts;
  WebCancel* cancel = nullptr;
  WebSendGate* sendGate = nullptr;
  std::function<bool()> whileWaiting;
};

struct TransferAnswer {
  Bytes body;
  // Status line and header lines of the final answer, CR LF separated, ending in an empty line.
  Text rawHeaders;
  // False when no answer came at all.
  bool answered = false;
  // The final answer's HTTP status; 0 when none came.
  int status = 0;
  // Why the exchange broke off, in libcurl's words; empty when it ran to its end.
  Text failure;
  WebFailure failureKind = WebFailure::None;
};

// The one owner of libcurl: one easy handle for one exchange, released with this object.
class CurlTransfer {
 public:
  CurlTransfer();
  ~CurlTransfer();
  CurlTransfer(CurlTransfer&& other) noexcept;
  CurlTransfer& operator=(CurlTransfer&& other) noexcept;
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  // The library's global set-up; open() does it when it has not been done.
  static void initialise();
  // Starts loading the CA store that every HTTPS exchange of the process verifies against, on
  // a thread of its own; returns at once.
  static void prepareTrust();

  // Makes the handle and sets it up for the target; false when that cannot be done.
  [[nodiscard]] bool open(const TransferTarget& target);
  // Sends the header lines and, unless body is null, the body; reads the whole answer. What
  // was read is kept when the exchange breaks off. Empty answer when not opened.
  [[nodiscard]] TransferAnswer send(const Text& headerText, const Bytes* body);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace idq::detail
