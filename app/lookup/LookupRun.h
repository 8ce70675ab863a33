#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "app/lookup/LookupInput.h"
#include "app/query/NumberForm.h"
#include "app/query/QueryServices.h"

namespace idq {

class LookupWords;
class Settings;

enum class OutputForm { Text, Json };

// The command line's exit statuses; a run ends with the highest that applies.
enum LookupStatus : int {
  kEveryNumberShown = 0,
  // Some showed the heading or were refused for their form.
  kSomeShowedTheHeading = 1,
  kBadSettings = 2,
  kServiceGaveNothing = 3,
  // A lookup failed, or its result could not be written.
  kLookupFailed = 4,
  // Ended by a signal: this plus the signal's number.
  kInterrupted = 128,
};

struct LookupOptions {
  OutputForm form = OutputForm::Text;
  // Lookups at once, 1 to kMaxJobs.
  int jobs = 4;
  FormRule rule = FormRule::CardForm;
};

constexpr int kMaxJobs = 16;

// A lookup answered 429 or 503 is sent again this many times at most, each after the wait the
// service asks for, but never longer than kMaxBusyWaitSeconds.
constexpr int kMaxTries = 3;
constexpr int kMaxBusyWaitSeconds = 30;

// Makes the fetch of one worker; called on the worker's own thread.
using FetchMaker = std::function<std::unique_ptr<LookupFetch>()>;

// The card query, as the window runs it, for each input, up to `jobs` at once: one block (or
// JSON line) per input on `out`, in input order, each written as soon as it and all before it
// are done; the notice, warnings, progress and the summary on `err`. A number repeated is
// looked up once; one without the form of a card number is not looked up unless the rule is
// Any. SIGINT and SIGTERM start no further lookup: those under way are waited for and printed.
// Gives the exit status.
[[nodiscard]] int runLookups(const Settings& settings, const std::vector<LookupInput>& inputs,
                             const LookupOptions& options, const FetchMaker& makeFetch,
                             const LookupWords& words, std::FILE* out, std::FILE* err);

// What each number says of itself, with no lookup: 0 when every number is valid, else 1.
[[nodiscard]] int runChecks(const std::vector<LookupInput>& inputs, OutputForm form,
                            const LookupWords& words, std::FILE* out, std::FILE* err);

// How long to wait before the next try of a number the service was too busy for, from its
// Retry-After value (seconds, or an HTTP date) or, without one, doubling from one second with
// each try (`tries` so far, from 1); never more than kMaxBusyWaitSeconds. `now` is the Unix time.
[[nodiscard]] int busyWaitSeconds(const Text& retryAfter, int tries, long long now);

}  // namespace idq
