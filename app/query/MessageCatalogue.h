#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "app/query/MessageLanguage.h"

namespace idq {

enum class FetchFailure : unsigned char;
struct SettingsProblem;
enum class SettingsFault;
enum class SettingsKey;

// Every message of both programs, each worded once in English and once in Chinese. The
// windows' own Chinese texts are not among them: they stay whatever the locale.
enum class MessageId : unsigned char {
  // The settings: what a problem says besides the words of its fault.
  SettingsMissingHowToWrite,
  SettingsKeyFault,
  SettingsReadableByOthers,
  // The settings dialog.
  DialogHeading,
  DialogWhere,
  DialogCodeRefused,
  FieldAppCode,
  FieldBaseAddress,
  DialogShowCode,
  DialogSave,
  DialogCancel,
  EntryProblem,
  // Both programs.
  LookupFailed,
  // Why a lookup failed, one per FetchFailure.
  FailedHttpStatus,
  FailedCodeRefused,
  FailedHostNotFound,
  FailedNoConnection,
  FailedConnectTimeout,
  FailedNoAnswer,
  FailedTotalTimeout,
  FailedTls,
  FailedCaStore,
  FailedClosedEarly,
  FailedBroken,
  FailedCutAtLimit,
  FailedCancelled,
  FailedNoModule,
  FailedOther,
  CoreDumpsStayOn,
  FatalError,
  OutOfMemory,
  IndexOutOfRange,
  // The desktop program.
  LookupModuleMissing,
  LookupModuleUnloadable,
  NoStayOnTop,
  NoDisplay,
  QueryUsage,
  BadCommandLine,
  // The command-line lookup.
  LookupUsage,
  UnknownOption,
  BothSources,
  NoNumber,
  StoppedWithNumbersLeft,
  LinePosition,
  ArgumentPosition,
  HeadingLine,
  HeadingLineRepeat,
  HeadingRepeat,
  WrongCheckCharacter,
  RefusalTooLong,
  RefusalNulByte,
  RefusalNotUtf8,
  RefusalNotGbk,
  RefusalNotCardForm,
  NotLookedUp,
  StoppedCodeRefused,
  Interrupted,
  Summary,
  SummaryPaid,
  OutputFailed,
  BadJobs,
  CheckForm18,
  CheckForm15,
  CheckEighteenDigits,
  CheckCharacterRight,
  CheckCharacterWrong,
  CheckBirthNotReal,
  CheckBirthDate,
  CheckSexMale,
  CheckSexFemale,
  Count,
};

// `text` with each mark %1 to %9 replaced by the value of that number, in one pass: a value
// that itself holds a mark (a path may) shows exactly as it is. A mark without a value gives
// nothing.
[[nodiscard]] std::string fillMarks(std::string_view text,
                                    std::initializer_list<std::string_view> values);

// The messages in one language, UTF-8.
class MessageCatalogue {
 public:
  explicit MessageCatalogue(MessageLanguage language) : language_(language) {}

  // The message's words with their marks unfilled; empty for an id out of range.
  [[nodiscard]] std::string_view words(MessageId id) const;
  // A settings fault's words: a whole sentence for one about the file (%1 the file, %2 the
  // problem's detail), else the end of a sentence that begins with the key. Empty for None.
  [[nodiscard]] std::string_view words(SettingsFault fault) const;
  // The message with its marks filled from `values`.
  [[nodiscard]] std::string text(MessageId id,
                                 std::initializer_list<std::string_view> values = {}) const;

  // What is wrong with the settings, naming the file and the key; never the code. Empty for
  // no problem.
  [[nodiscard]] std::string settingsProblem(const SettingsProblem& problem) const;
  // The problem as the settings dialog shows it under its fields: the field named by its
  // label, no file, just what is wrong.
  [[nodiscard]] std::string settingsEntryProblem(const SettingsProblem& problem) const;
  // The settings dialog's label of the field for a key, with its mnemonic.
  [[nodiscard]] std::string settingsFieldLabel(SettingsKey key) const;
  // Why a lookup failed, all of it in this language: `kind` with the HTTP status, or with the
  // limit the exchange ran into (milliseconds for a time-out, bytes for an answer cut). Empty
  // for None.
  [[nodiscard]] std::string fetchFailure(FetchFailure kind, int status, long long limit) const;
  // The line that says a lookup failed, with the words of fetchFailure.
  [[nodiscard]] std::string lookupFailed(FetchFailure kind, int status, long long limit) const;
  // One of the text layer's fatal messages; one it does not know is shown as it is.
  [[nodiscard]] std::string fatalError(const char* what) const;

 private:
  MessageLanguage language_;
};

}  // namespace idq
