#pragma once

#include "text/Text.h"

// Host, port and object path of a request address. Plain text work: no percent-decoding and
// no validation; an address without a scheme counts as plain HTTP. Positions count bytes.
namespace idq {

enum class PortInHost { Drop, Keep };

// The lower-cased host after the scheme up to the next "/", with or without its ":port"
// suffix; empty when nothing stands there. A bracketed IPv6 literal keeps its brackets and
// its colons.
[[nodiscard]] Text UrlHost(const Text& address, PortInHost port = PortInHost::Drop);

// The number after the host's last ":" (0 when no digits lead it), else 443 for an address
// that begins with "https" in any case, else 80. For a bracketed host only a ":" after the
// "]" counts.
[[nodiscard]] int UrlPort(const Text& address);

// The address from the first "/" at or after the host to its end, query included and case
// kept; "/" when there is none.
[[nodiscard]] Text UrlPath(const Text& address);

// Where a request for an address connects, exactly as WebRequest takes it apart.
struct UrlEndpoint {
  bool secure = false;
  Text host;
  int port = 0;
};
[[nodiscard]] UrlEndpoint UrlEndpointOf(const Text& address);

// Hosts a request may go to: a name of letters, digits, "-", "." and "_", or a bracketed IPv6
// literal. Anything else (user info, a query, spaces) would make the URL that libcurl is
// given name another place than the host text says.
[[nodiscard]] bool IsPlainHost(const Text& host);

// localhost, 127.0.0.0/8 written as four decimal parts, or [::1]: hosts that plain HTTP may
// reach, since nothing crosses a network.
[[nodiscard]] bool IsLoopbackHost(const Text& host);

}  // namespace idq
