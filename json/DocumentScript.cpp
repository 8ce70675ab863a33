#include "json/DocumentScript.h"

#include <cstddef>

namespace idq {

namespace detail {
// Joined from the script files at build time.
extern const unsigned char kDocumentScript[];
extern const std::size_t kDocumentScriptSize;
}  // namespace detail

std::string_view documentScript() {
  return {reinterpret_cast<const char*>(detail::kDocumentScript), detail::kDocumentScriptSize};
}

}  // namespace idq
