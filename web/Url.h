#pragma once

#include "text/Text.h"

// Host, port and object path of a request address. Plain text work: no percent-decoding and
// no validation; an address without a scheme counts as plain HTTP. Positions count bytes.
namespace idq {

enum class PortInHost { Drop, Keep };

// The lower-cased host after the scheme up to the next "/", with or without its ":port"
// suffix; empty when nothing stands there.
[[nodiscard]] Text UrlHost(const Text& address, PortInHost port = PortInHost::Drop);

// The number after the host's last ":" (0 when no digits lead it), else 443 for an address
// that begins with "https" in any case, else 80.
[[nodiscard]] int UrlPort(const Text& address);

// The address from the first "/" at or after the host to its end, query included and case
// kept; "/" when there is none.
[[nodiscard]] Text UrlPath(const Text& address);

}  // namespace idq
