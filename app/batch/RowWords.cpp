#include "app/batch/RowWords.h"

#include "app/batch/CellNumber.h"

namespace idq {

std::string refusalWords(const MessageCatalogue& words, NumberFault fault) {
  switch (fault) {
    case NumberFault::TooLong:
      return words.text(MessageId::RefusalTooLong, {std::to_string(kMaxNumberBytes)});
    case NumberFault::NulByte:
      return words.text(MessageId::RefusalNulByte);
    case NumberFault::NotUtf8:
      return words.text(MessageId::RefusalNotUtf8);
    case NumberFault::NotGbk:
      return words.text(MessageId::RefusalNotGbk);
    case NumberFault::WrongCheckCharacter:
      return words.text(MessageId::RefusalCheckCharacter);
    case NumberFault::BirthDateNotReal:
      return words.text(MessageId::RefusalBirthDate);
    case NumberFault::DigitGroups:
      return words.text(MessageId::RefusalDigitGroups);
    case NumberFault::NoNumber:
      return words.text(MessageId::RefusalNoNumber);
    case NumberFault::InexactNumber:
      return words.text(MessageId::RefusalInexactNumber);
    case NumberFault::NotCardForm:
      return words.text(MessageId::RefusalNotCardForm);
    case NumberFault::None:
      break;
  }
  return {};
}

std::string rowNote(const MessageCatalogue& words, std::uint8_t cleaning, const std::string& why,
                    std::size_t repeatsRow) {
  std::string note = why;
  const auto add = [&note](const std::string& part) {
    if (!note.empty()) note += "; ";
    note += part;
  };
  if (repeatsRow > 0) add(words.text(MessageId::SameNumberAsRow, {std::to_string(repeatsRow)}));
  if ((cleaning & kCleanedBlanks) != 0) add(words.text(MessageId::CleanedBlanks));
  if ((cleaning & kCleanedFullWidth) != 0) add(words.text(MessageId::CleanedFullWidth));
  if ((cleaning & kCleanedLowerX) != 0) add(words.text(MessageId::CleanedLowerX));
  if ((cleaning & kCleanedNumberCell) != 0) add(words.text(MessageId::CleanedNumberCell));
  return note;
}

}  // namespace idq
