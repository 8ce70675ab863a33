#include "text/Fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace idq {
namespace {
std::atomic<FatalHandler> installedHandler{nullptr};
}

void fatalError(const char* message) {
  if (FatalHandler handler = installedHandler.exchange(nullptr)) {
    handler(message);
  } else {
    std::fprintf(stderr, "idcard-query: fatal error: %s\n", message);
    std::fflush(stderr);
  }
  std::_Exit(3);
}

void installOutOfMemoryHandler() {
  std::set_new_handler([] { fatalError(kOutOfMemory); });
}

FatalHandler setFatalHandler(FatalHandler handler) { return installedHandler.exchange(handler); }

}  // namespace idq
