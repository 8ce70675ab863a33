#pragma once

#include <QString>
#include <string>

#include "app/query/MessageCatalogue.h"

namespace idq {

struct SettingsProblem;
enum class SettingsKey;

// The desktop program's own messages, in the language the locale asks for (Chinese for a
// zh_* locale, else English). The texts the windows have always had are not among them.
namespace messages {

// A message that has no place-holder.
[[nodiscard]] QString text(MessageId id);

// What is wrong with the settings, naming the file and the key; never the code.
[[nodiscard]] QString settingsProblem(const SettingsProblem& problem);
// The one-line warning for a usable settings file that others can read.
[[nodiscard]] QString settingsReadableByOthers(const std::string& file);
// The settings dialog's label of the field for a key, with its mnemonic.
[[nodiscard]] QString settingsFieldLabel(SettingsKey key);
// The problem as the settings dialog shows it under its fields: the field named by its label,
// no file, just what is wrong.
[[nodiscard]] QString settingsEntryProblem(const SettingsProblem& problem);
// Where the settings dialog saves them.
[[nodiscard]] QString settingsWhere(const std::string& file);
[[nodiscard]] QString lookupModuleMissing();
[[nodiscard]] QString lookupModuleUnloadable(const std::string& why);
// Why a lookup failed, as MessageCatalogue::lookupFailed words it.
[[nodiscard]] QString lookupFailed(FetchFailure kind, int status, long long limit);
[[nodiscard]] QString coreDumpsStayOn();
[[nodiscard]] QString noStayOnTop();
// Said while the application is being made: it needs none.
[[nodiscard]] QString noDisplay();
[[nodiscard]] QString fatalError(const char* what);
// The answer to --help, lines ended by "\n".
[[nodiscard]] QString usage();
[[nodiscard]] QString badCommandLine();

}  // namespace messages

// One line on standard error: "idcard-query: " and the message, in the locale's encoding.
void printLine(const QString& message);

}  // namespace idq
