#include "text/Text.h"

#include <cstring>
#include <new>

#include "text/Fatal.h"

namespace idq {
namespace {

std::string_view untilNul(std::string_view bytes) {
  const auto nul = bytes.find('\0');
  return nul == std::string_view::npos ? bytes : bytes.substr(0, nul);
}

// Running out of memory ends the program with a message rather than an exception that no
// caller expects: every operation here promises a value.
[[noreturn]] void outOfMemory() { fatalError("out of memory"); }
const bool kNewHandlerInstalled = (std::set_new_handler(outOfMemory), true);

}  // namespace

Text::Text(const char* bytes) {
  static_cast<void>(kNewHandlerInstalled);
  if (bytes != nullptr) bytes_.assign(bytes, std::strlen(bytes));
}

Text::Text(std::string_view bytes) : bytes_(untilNul(bytes)) {}

Text::Text(std::string&& bytes) : bytes_(std::move(bytes)) {
  const auto nul = bytes_.find('\0');
  if (nul != std::string::npos) bytes_.resize(nul);
}

}  // namespace idq
