#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "text/Text.h"

namespace idq::detail {

// Where a direct connection goes: the scheme, the lower-case host (an IPv6 literal keeps its
// brackets) and the port. A connection serves only a request with the same key.
struct ConnectionKey {
  bool secure = false;
  std::string host;
  int port = 0;

  bool operator==(const ConnectionKey&) const = default;
};

// The key of a request for this host and port, port 0 standing for the scheme's own; an empty
// host when the host is not a plain one or the port is out of range, so nothing connects.
[[nodiscard]] ConnectionKey ConnectionKeyOf(bool secure, const Text& host, int port);

// Starts the TCP connect to the key's host and port (looked up first, as libcurl looks up a
// name) and returns without waiting for it; nothing is ever sent on it. Nothing is started
// while a connection to the key stands (one made ahead, or one kept by a finished transfer),
// nor within 10 s of the last start for the key. True when a connect was started.
bool StartConnectionAhead(const ConnectionKey& key);

// The socket connected ahead for the key, when it is of the address family asked for; a
// connect still under way is waited for until `deadline` or until `givenUp` says yes (asked
// every few milliseconds). The caller owns it. -1
// when there is none, or when it failed or its peer closed it or spoke unasked (then it is
// closed). A socket of another family stays for a later ask.
[[nodiscard]] int TakeConnectionAhead(const ConnectionKey& key, int family,
                                      std::chrono::steady_clock::time_point deadline,
                                      const std::function<bool()>& givenUp);

// The numeric address the standing connection ahead for the key went to, for a key whose host
// is a name ("192.0.2.7", "[2001:db8::1]"); empty when none stands. A transfer that may take the
// socket names this address to libcurl, so that it neither looks the name up again at the
// click nor connects elsewhere.
[[nodiscard]] std::string AddressAhead(const ConnectionKey& key);

}  // namespace idq::detail
