#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "app/query/MessageLanguage.h"

namespace idq {

enum class FetchFailure : unsigned char;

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
  DialogKeepCode,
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
  RowPosition,
  HeadingRow,
  SameNumberAsRow,
  CleanedBlanks,
  CleanedFullWidth,
  CleanedLowerX,
  CleanedNumberCell,
  RefusalCheckCharacter,
  AnySendsIt,
  RefusalBirthDate,
  RefusalDigitGroups,
  RefusalNoNumber,
  RefusalInexactNumber,
  ColumnChosen,
  NoSuchColumn,
  NoNumberColumn,
  TwoNumberColumns,
  TableUnreadable,
  TableNotATable,
  TableTooLarge,
  TableOutputNeedsTable,
  TableNoSuchSheet,
  OutputNotWritten,
  ServiceSilent,
  ColumnResult,
  ColumnCardNumber,
  ColumnSex,
  ColumnAge,
  ColumnBirthday,
  ColumnProvince,
  ColumnCity,
  ColumnRegion,
  ColumnPlace,
  ColumnPostcode,
  ColumnNote,
  ResultShown,
  ResultHeading,
  ResultNotLookedUp,
  ResultFailed,
  ResultNothing,
  ResultNotYet,
  JournalUsed,
  JournalNotWritten,
  JournalUnusable,
  JournalInUse,
  NoConfigHome,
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
  // The list window.
  ListTitle,
  ListOpen,
  ListPaste,
  ListStart,
  ListStop,
  ListSave,
  ListCopy,
  ListColumn,
  ListSheet,
  ListColumnChoice,
  ListNothingOpen,
  ListChooseColumn,
  ListCost,
  ListCostRefused,
  ListCostRepeats,
  ListCostJournal,
  ListReasonWrong,
  ListReasonNoNumber,
  ListReasonInexact,
  ListReasonCount,
  ListSeparator,
  ListProgress,
  ListTimeLeft,
  ListMinutes,
  ListSeconds,
  ListFinished,
  ListStopped,
  ListStoppedRefused,
  ListStoppedSilent,
  ListStoppedNothing,
  ListJournalOffer,
  ListGoOn,
  ListLookUpAgain,
  ListStopAsk,
  ListStopAndClose,
  ListKeepRunning,
  ListSaveAsk,
  ListCloseUnsaved,
  ListSaveFailed,
  ListSaved,
  ListOpenFilter,
  ListSaveFilter,
  ListPasteEmpty,
  ListPasted,
  CheckSummary,
  ColumnValid,
  ColumnCheckRight,
  ColumnEighteenDigits,
  CellYes,
  CellNo,
  Count,
};

// One message's words in both languages, as a row of a table of words keyed by `Key`.
template <typename Key>
struct Wording {
  Key key;
  std::string_view english;
  std::string_view chinese;

  [[nodiscard]] constexpr std::string_view in(MessageLanguage language) const {
    return language == MessageLanguage::Chinese ? chinese : english;
  }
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

  [[nodiscard]] MessageLanguage language() const { return language_; }
  // The message's words with their marks unfilled; empty for an id out of range.
  [[nodiscard]] std::string_view words(MessageId id) const;
  // The message with its marks filled from `values`.
  [[nodiscard]] std::string text(MessageId id,
                                 std::initializer_list<std::string_view> values = {}) const;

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
