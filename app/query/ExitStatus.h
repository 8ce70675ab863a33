#pragma once

namespace idq {

// Every exit status of both programs. idcard-lookup ends with the highest that applies.
enum ExitStatus : int {
  kExitOk = 0,
  // idcard-lookup: some number showed the heading or was not looked up for its form.
  // idcard-query: no display could be opened.
  kExitSomeShowedTheHeading = 1,
  kExitNoDisplay = 1,
  // The settings cannot be used, the command line is wrong, or the settings dialog was
  // cancelled.
  kExitBadSettings = 2,
  // The service gave nothing (an empty answer: the balance is probably used up).
  kExitServiceGaveNothing = 3,
  // A lookup failed, or its result could not be written.
  kExitLookupFailed = 4,
  // A fatal error inside the program (out of memory): EX_SOFTWARE.
  kExitFatal = 70,
  // Ended by a signal: this plus the signal's number.
  kExitInterrupted = 128,
};

}  // namespace idq
