#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/Text.h"

// The one rule of what a card number is: its form, its check character, its birth date and the
// digit groups that decide whether an answer is shown.
namespace idq {

// The check character (ISO 7064 MOD 11-2) of an 18-digit card number's first 17 digits:
// '0' to '9' or 'X'; 0 when they are not 17 ASCII digits.
[[nodiscard]] char checkCharacter(std::string_view first17);

// True when the number is 17 ASCII digits followed by their check character ('x' stands for
// 'X'); false for anything else.
[[nodiscard]] bool endsInCheckCharacter(std::string_view number);

// Why a number as given is not sent. A number is sent byte for byte or not at all.
enum class NumberFault : unsigned char {
  None,
  // Longer than kMaxNumberBytes.
  TooLong,
  // The request would carry the number cut at the NUL: another number, and a paid one.
  NulByte,
  // Bytes that are not UTF-8 would reach the service as "?".
  NotUtf8,
  // A character that GBK cannot hold would reach the service as "?": another number.
  NotGbk,
  // Neither 17 digits and a digit or X, nor 15 digits.
  NotCardForm,
  // The form holds, but an 18-digit number does not end in its check character: in a list,
  // almost always a typing error.
  WrongCheckCharacter,
  // The birth date digits are no real date, or one after today.
  BirthDateNotReal,
  // The digit groups fail: the window would show the heading whatever the service answered.
  DigitGroups,
  // A list's cell holds no number.
  NoNumber,
  // A spreadsheet stored the number as a number, which cannot hold 18 digits: its last digits
  // are lost.
  InexactNumber,
};

// The fault as a machine word for JSON: "too-long", "check-character", ...; empty for None.
[[nodiscard]] std::string_view faultWord(NumberFault fault);

enum class FormRule { CardForm, Any };

// No card number comes near this; a longer one is no number to pay for.
constexpr std::size_t kMaxNumberBytes = 64;

// True for 17 ASCII digits followed by a digit, X or x, and for the old 15 ASCII digits.
[[nodiscard]] bool hasCardForm(std::string_view number);

// What keeps the number from being sent as a number, up to its form: TooLong, NulByte,
// NotUtf8, NotGbk, NotCardForm; None when it may be. Under FormRule::Any the form is not asked
// for.
[[nodiscard]] NumberFault numberFault(std::string_view number, FormRule rule);

// What keeps the number from being looked up: numberFault, and under FormRule::CardForm also a
// wrong check character, a birth date that is no real date up to `today` (YYYYMMDD) and
// failing digit groups, whose answer would be thrown away. Under FormRule::Any only what
// numberFault finds: the number is sent as given.
[[nodiscard]] NumberFault lookupFault(std::string_view number, FormRule rule, int today);

// Today's date here, as YYYYMMDD.
[[nodiscard]] int todayYmd();

enum class Sex { Unknown, Male, Female };

// The sex as the service writes it (男, 女, in UTF-8), whatever the user's language, so that a
// list checked offline and one looked up agree; empty when unknown.
[[nodiscard]] constexpr std::string_view sexWord(Sex sex) {
  return sex == Sex::Male ? "\u7537" : sex == Sex::Female ? "\u5973" : "";
}

// What a number says of itself, without asking the service.
struct NumberCheck {
  NumberFault fault = NumberFault::NotCardForm;
  // 18 or 15; 0 without the form of a card number.
  int digits = 0;
  // The check character the first 17 digits (of the 18-digit form) give; 0 without them.
  char checkCharacter = 0;
  // For 18 digits: whether the last character is that check character.
  bool checkRight = false;
  // YYYY-MM-DD when the birth date digits are a real date not after today; else empty.
  std::string birthday;
  Sex sex = Sex::Unknown;
  // For 15 digits, the same number in 18 digits; else empty.
  std::string eighteenDigits;
  // The form holds, the birth date is real and an 18-digit number ends in its check character.
  bool valid = false;
};

// The check of a number; `today` is YYYYMMDD.
[[nodiscard]] NumberCheck checkNumber(std::string_view number, int today);

// lookupFault under FormRule::CardForm for a number already checked (its checkNumber): a list
// of millions checks each number once.
[[nodiscard]] NumberFault lookupFault(std::string_view number, const NumberCheck& check);

// The window's test of the digit groups of the number as typed (GBK): the province group 11 to
// 88, the next two groups 1 to 70 and 1 to 99, and the birth-date group after 18880101, each
// read as the leading number of its characters. A number that fails shows the heading whatever
// the service answers.
[[nodiscard]] bool digitGroupsPass(const Text& cardNumber);

}  // namespace idq
