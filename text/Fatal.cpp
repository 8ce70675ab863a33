/*
 * Ends the program on an unrecoverable error, using process-wide state: a handler, a program name
 * and an exit status.
 */
#include "text/Fatal.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace idq {
namespace {
std::atomic<FatalHandler> installedHandler{nullptr};
// Holds the caller's pointer, not a copy, so the name must stay valid until the program ends.
std::atomic<const char*> programName{"?"};
// Until a program says otherwise: EX_SOFTWARE, which no other ending of ours gives.
std::atomic<int> fatalStatus{70};
}  // namespace

void fatalError(const char* message) {
  // Taking the handler out first means a fatal error raised inside it is printed instead of
  // recursing.
  if (FatalHandler handler = installedHandler.exchange(nullptr)) {
    handler(message);
  } else {
    std::fprintf(stderr, "%s: fatal error: %s\n", programName.load(), message);
    std::fflush(stderr);
  }
  std::_Exit(fatalStatus.load());
}

void installOutOfMemoryHandler(const char* program, int exitStatus) {
  programName = program;
  fatalStatus = exitStatus;
  std::set_new_handler([] { fatalError(kOutOfMemory); });
}

FatalHandler setFatalHandler(FatalHandler handler) { return installedHandler.exchange(handler); }

}  // namespace idq
