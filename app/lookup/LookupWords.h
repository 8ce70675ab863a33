#pragma once

#include <cstddef>
#include <string>

#include "app/query/MessageCatalogue.h"
#include "app/query/MessageLanguage.h"

namespace idq {

struct SettingsProblem;
struct NumberCheck;
enum class NumberFault : unsigned char;

// How a run's numbers ended, each counted once.
struct LookupCounts {
  std::size_t numbers = 0;
  std::size_t shown = 0;
  std::size_t heading = 0;
  std::size_t refused = 0;
  std::size_t repeats = 0;
  std::size_t failed = 0;
  std::size_t gaveNothing = 0;
  std::size_t notLookedUp = 0;
  // Of the distinct numbers: sent at least once; of those, answered with any HTTP status (these
  // are paid); of those, lost: neither printed nor kept. Abandoned: sent, the answer never
  // taken (it may have been paid).
  std::size_t distinct = 0;
  std::size_t sent = 0;
  std::size_t answered = 0;
  std::size_t lost = 0;
  std::size_t abandoned = 0;
};

// The command-line lookup's messages from the catalogue, in English or Chinese (UTF-8),
// without the "idcard-lookup: " that starts each line on standard error.
class LookupWords {
 public:
  explicit LookupWords(MessageLanguage language) : catalogue_(language) {}

  // A message with its marks filled, for those that need nothing of the command line's own.
  [[nodiscard]] std::string text(MessageId id,
                                 std::initializer_list<std::string_view> values = {}) const {
    return catalogue_.text(id, values);
  }
  [[nodiscard]] const MessageCatalogue& catalogue() const { return catalogue_; }

  [[nodiscard]] std::string usage() const;
  // What is wrong with the settings, naming the file and the key; for a missing file also
  // where it belongs and how it is made.
  [[nodiscard]] std::string settingsProblem(const SettingsProblem& problem) const;

  [[nodiscard]] std::string version() const;
  // Where a number was given: "line 74" of standard input (`line` from 1), else "argument 3".
  [[nodiscard]] std::string position(int line, int argument) const;
  // The first line of a number's block: the number as shown, where it came from, and
  // whether it repeats one looked up before.
  [[nodiscard]] std::string numberHeading(const std::string& shown, int line, bool repeat) const;
  // Why a number is not looked up.
  [[nodiscard]] std::string refusal(NumberFault fault) const;
  [[nodiscard]] std::string summary(const LookupCounts& counts) const;
  [[nodiscard]] std::string badJobs(const std::string& given) const;
  // What --check finds, one line each, ending in a line break.
  [[nodiscard]] std::string checkLines(const NumberCheck& check) const;

 private:
  MessageCatalogue catalogue_;
};

}  // namespace idq
