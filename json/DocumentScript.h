#pragma once

#include <string_view>

namespace idq {

// The script loaded into every document's engine: get__count, then json2 as Debian ships it,
// then Object.prototype.toJSONString and parseJSON. ASCII, so the same bytes in GBK and UTF-8.
[[nodiscard]] std::string_view documentScript();

}  // namespace idq
