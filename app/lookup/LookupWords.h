#pragma once

#include <cstddef>
#include <string>

#include "app/query/MessageLanguage.h"

namespace idq {

struct SettingsProblem;

// The command-line lookup's own messages, in English or Chinese (UTF-8), without the
// "idcard-lookup: " that starts each line on standard error.
class LookupWords {
 public:
  explicit LookupWords(MessageLanguage language) : language_(language) {}

  [[nodiscard]] std::string usage() const;
  [[nodiscard]] std::string unknownOption(const std::string& option) const;
  [[nodiscard]] std::string bothSources() const;
  [[nodiscard]] std::string noNumber() const;
  [[nodiscard]] std::string coreDumpsStayOn() const;
  // One of the text layer's fatal messages.
  [[nodiscard]] std::string fatalError(const char* what) const;
  // What is wrong with the settings, naming the file and the key; for a missing file also
  // where it belongs and how it is made.
  [[nodiscard]] std::string settingsProblem(const SettingsProblem& problem) const;
  [[nodiscard]] std::string settingsReadableByOthers(const std::string& file) const;
  // `reason` is libcurl's or the status line's own words.
  [[nodiscard]] std::string lookupFailed(const std::string& reason) const;
  // Numbers are counted, never quoted: a card number is not for logs.
  [[nodiscard]] std::string notCheckCharacter(int number) const;
  [[nodiscard]] std::string stoppedReadingInput() const;
  [[nodiscard]] std::string stoppedWithNumbersLeft(std::size_t left) const;

 private:
  [[nodiscard]] std::string pick(const char* english, const char* chinese) const;

  MessageLanguage language_;
};

}  // namespace idq
