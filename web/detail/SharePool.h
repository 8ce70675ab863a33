#pragma once

#include <curl/curl.h>

#include "web/detail/ConnectAhead.h"

namespace idq::detail {

// Idle shares beyond this many (0 to 64) are dropped with their connections; 8 until set. Kept
// shares beyond a lower limit are dropped at once.
void SetIdleShareLimit(int count);

struct Share;

// The local port a socket is bound to; -1 when it has none.
[[nodiscard]] int LocalPortOf(curl_socket_t socket);

// Whether an idle share keeps a connection to the key that still stands: not closed by its
// peer, and nothing received on it unasked.
[[nodiscard]] bool HasKeptConnection(const ConnectionKey& key);

// A share of kept connections, TLS sessions and DNS answers, held by one transfer at a time and
// given back for the next one when this object goes. libcurl's shared connection cache is not
// safe for transfers on several threads at once, so each transfer under way holds its own and
// concurrent transfers use different ones. Null when none can be made.
class ShareLease {
 public:
  ShareLease();
  ~ShareLease();
  ShareLease(const ShareLease&) = delete;
  ShareLease& operator=(const ShareLease&) = delete;

  [[nodiscard]] CURLSH* get() const;

  // Notes the connection a finished transfer leaves, to be checked when it is taken again; `key`
  // says where it goes (an empty host for a connection through a proxy or after a redirect).
  void noteConnection(CURL* finished, const ConnectionKey& key);
  // Whether the kept connection from this local port has received something unasked (its
  // peer's close, as a TLS alert that libcurl's own check takes for life).
  [[nodiscard]] bool keptConnectionSpoke(int localPort) const;
  // The socket of the kept connection from this local port; CURL_SOCKET_BAD without one.
  [[nodiscard]] curl_socket_t keptSocket(int localPort) const;

 private:
  Share* share_ = nullptr;
};

}  // namespace idq::detail
