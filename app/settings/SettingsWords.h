#pragma once

#include <string>
#include <string_view>

#include "app/query/MessageCatalogue.h"
#include "app/query/MessageLanguage.h"
#include "app/settings/SettingsProblem.h"

namespace idq {

// The settings' words in one language, UTF-8, for both programs. A limit they quote is the
// one the settings enforce.
class SettingsWords {
 public:
  explicit SettingsWords(MessageLanguage language) : catalogue_(language) {}

  // A fault's words with their marks unfilled: a whole sentence for one about the file (%1 the
  // file, %2 the problem's detail, %3 the size limit), else the end of a sentence that begins
  // with the key (%1 the key's length limit, %2 the schemes allowed). Empty for None.
  [[nodiscard]] std::string_view words(SettingsFault fault) const;
  // What is wrong with the settings, naming the file and the key; never the code. Empty for
  // no problem.
  [[nodiscard]] std::string problemText(const SettingsProblem& problem) const;
  // The problem as the settings dialog shows it under its fields: the field named by its
  // label, no file, just what is wrong; a problem of the file as problemText says it.
  [[nodiscard]] std::string entryText(const SettingsProblem& problem) const;
  // The settings dialog's label of the field for a key, with its mnemonic.
  [[nodiscard]] std::string fieldLabel(SettingsKey key) const;

 private:
  // What is wrong with the key's value, its marks filled.
  [[nodiscard]] std::string valueWords(const SettingsProblem& problem) const;

  MessageCatalogue catalogue_;
};

}  // namespace idq
