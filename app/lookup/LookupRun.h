#pragma once

#include <cstdio>
#include <memory>
#include <string_view>

#include "app/query/QueryServices.h"

namespace idq {

class LookupWords;
class Settings;

enum class OutputForm { Text, Json };

// The command line's exit statuses; a run ends with the highest that applies.
enum LookupStatus : int {
  kEveryNumberShown = 0,
  kSomeShowedTheHeading = 1,
  kBadSettings = 2,
  kServiceGaveNothing = 3,
  kLookupFailed = 4,
};

// The card query run once per number, as the window runs it, with the result label's text
// printed on `out` and the notice, the diagnostic line and the warnings on `err`.
class LookupRun {
 public:
  LookupRun(const Settings& settings, LookupFetch& fetch, const LookupWords& words, OutputForm form,
            std::FILE* out, std::FILE* err);
  ~LookupRun();
  LookupRun(const LookupRun&) = delete;
  LookupRun& operator=(const LookupRun&) = delete;

  // One paid query for the number as typed (UTF-8). False when the service gave nothing, so
  // that the caller stops there.
  bool lookUp(std::string_view typed);
  // The highest status of the numbers looked up so far; 0 before the first.
  [[nodiscard]] int status() const { return status_; }

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
  int status_ = kEveryNumberShown;
};

}  // namespace idq
