#pragma once

#include <string>
#include <string_view>

#include "app/settings/SettingsProblem.h"

namespace idq {

// Bytes 0x21..0x7E only: both values end up inside a header line or a URL.
[[nodiscard]] bool isPrintableAscii(std::string_view text);

// What is wrong with a base address, trailing "/" already removed, or None. A scheme, a host
// and an optional port are allowed, nothing else; plain http only to a loopback host. The host
// and port are found the way the request finds them, so the check and the request agree.
[[nodiscard]] SettingsFault serviceAddressFault(const std::string& address);

// The address without trailing "/" characters, never cutting into the scheme's own "//".
[[nodiscard]] std::string withoutTrailingSlashes(std::string address);

}  // namespace idq
