#include "app/lookup/LookupWords.h"

#include "app/batch/BatchRun.h"
#include "app/batch/RowWords.h"
#include "app/query/CardNumber.h"
#include "app/settings/SettingsWords.h"

namespace idq {

std::string LookupWords::usage() const {
  return catalogue_.text(MessageId::LookupUsage, {std::to_string(1), std::to_string(kMaxJobs),
                                                  std::to_string(kDefaultJobs)});
}

std::string LookupWords::settingsProblem(const SettingsProblem& problem) const {
  std::string said = SettingsWords(catalogue_.language()).problemText(problem);
  if (problem.fault == SettingsFault::Missing) {
    said += catalogue_.text(MessageId::SettingsMissingHowToWrite);
  }
  return said;
}

std::string LookupWords::version() const { return "idcard-lookup " IDQ_VERSION "\n"; }

std::string LookupWords::position(int line, int argument, std::size_t row) const {
  if (row > 0) return catalogue_.text(MessageId::RowPosition, {std::to_string(row)});
  return line > 0 ? catalogue_.text(MessageId::LinePosition, {std::to_string(line)})
                  : catalogue_.text(MessageId::ArgumentPosition, {std::to_string(argument)});
}

std::string LookupWords::numberHeading(const std::string& shown, int line, bool repeat,
                                       std::size_t row) const {
  std::string where;
  if (row > 0) {
    where = catalogue_.text(MessageId::HeadingRow, {std::to_string(row)});
    if (repeat) where += catalogue_.text(MessageId::HeadingRepeat);
  } else if (line > 0) {
    where = catalogue_.text(repeat ? MessageId::HeadingLineRepeat : MessageId::HeadingLine,
                            {std::to_string(line)});
  } else if (repeat) {
    where = catalogue_.text(MessageId::HeadingRepeat);
  }
  return shown + where + "\n";
}

std::string LookupWords::refusal(NumberFault fault) const {
  // The command line can send these all the same; the list window has no such switch.
  const bool anySends = fault == NumberFault::NotCardForm ||
                        fault == NumberFault::WrongCheckCharacter ||
                        fault == NumberFault::BirthDateNotReal;
  return refusalWords(catalogue_, fault) +
         (anySends ? catalogue_.text(MessageId::AnySendsIt) : std::string());
}

std::string LookupWords::rowNote(std::uint8_t cleaning, const std::string& why,
                                 std::size_t repeatsRow) const {
  return idq::rowNote(catalogue_, cleaning, why, repeatsRow);
}

std::string LookupWords::summary(const LookupCounts& counts) const {
  const auto n = [](std::size_t count) { return std::to_string(count); };
  return catalogue_.text(
             MessageId::Summary,
             {n(counts.numbers), n(counts.shown), n(counts.heading), n(counts.refused),
              n(counts.repeats), n(counts.failed), n(counts.gaveNothing), n(counts.notLookedUp)}) +
         catalogue_.text(MessageId::SummaryPaid,
                         {n(counts.distinct), n(counts.sent), n(counts.answered), n(counts.lost)});
}

std::string LookupWords::badJobs(const std::string& given) const {
  return catalogue_.text(MessageId::BadJobs, {std::to_string(1), std::to_string(kMaxJobs), given});
}

std::string LookupWords::checkLines(const NumberCheck& check) const {
  if (check.fault != NumberFault::None) return refusal(check.fault) + "\n";
  std::string lines =
      catalogue_.text(check.digits == 18 ? MessageId::CheckForm18 : MessageId::CheckForm15);
  const std::string character(1, check.checkCharacter);
  if (check.digits == 15) {
    lines += catalogue_.text(MessageId::CheckEighteenDigits, {check.eighteenDigits});
  } else {
    lines += catalogue_.text(
        check.checkRight ? MessageId::CheckCharacterRight : MessageId::CheckCharacterWrong,
        {character});
  }
  lines += check.birthday.empty() ? catalogue_.text(MessageId::CheckBirthNotReal)
                                  : catalogue_.text(MessageId::CheckBirthDate, {check.birthday});
  lines +=
      catalogue_.text(check.sex == Sex::Male ? MessageId::CheckSexMale : MessageId::CheckSexFemale);
  return lines;
}

}  // namespace idq
