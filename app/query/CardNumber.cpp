#include "app/query/CardNumber.h"

#include <algorithm>
#include <ctime>

#include "text/CodePage.h"
#include "text/TextOps.h"
#include "text/Utf8.h"

namespace idq {
namespace {

// A digit group is compared as the window's numbers compare, within this much.
constexpr double kTolerance = 0.0000001;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool allDigits(std::string_view text) { return std::all_of(text.begin(), text.end(), isDigit); }

int number(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// YYYY-MM-DD for eight digits that are a real date not after `today`; else empty.
std::string realDate(std::string_view yyyymmdd, int today) {
  static constexpr int kDaysIn[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int year = number(yyyymmdd.substr(0, 4));
  const int month = number(yyyymmdd.substr(4, 2));
  const int day = number(yyyymmdd.substr(6, 2));
  if (month < 1 || month > 12 || day < 1) return {};
  const int days = kDaysIn[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  if (day > days || number(yyyymmdd) > today) return {};
  // Made in place: a list checks millions.
  std::string date(10, '-');
  yyyymmdd.copy(date.data(), 4, 0);
  yyyymmdd.copy(date.data() + 5, 2, 4);
  yyyymmdd.copy(date.data() + 8, 2, 6);
  return date;
}

// digitGroupsPass for a number whose first 14 bytes are ASCII digits, which are their own
// leading numbers: read without the text rules.
bool asciiGroupsPass(std::string_view bytes) {
  const int first = number(bytes.substr(0, 2));
  const int second = number(bytes.substr(2, 2));
  const int third = number(bytes.substr(4, 2));
  return first >= 11 && first <= 88 && second >= 1 && second <= 70 && third >= 1 && third <= 99 &&
         number(bytes.substr(6, 8)) > 18880101;
}

bool startsWithDigits(std::string_view bytes) {
  return bytes.size() >= 14 && allDigits(bytes.substr(0, 14));
}

// The groups as the text rules read them: leading numbers of GBK text, compared with a tolerance.
bool textGroupsPass(const Text& cardNumber) {
  const double group1 = toNumber(left(cardNumber, 2));
  if (!(group1 - 89 < -kTolerance)) return false;
  if (!(group1 - 10 > kTolerance)) return false;
  const double group2 = toNumber(mid(cardNumber, 3, 2));
  if (!(group2 - 71 < -kTolerance)) return false;
  if (!(group2 > kTolerance)) return false;
  const double group3 = toNumber(mid(cardNumber, 5, 2));
  if (!(group3 - 100 < -kTolerance)) return false;
  if (!(group3 > kTolerance)) return false;
  const double group4 = toNumber(mid(cardNumber, 7, 8));
  return group4 - 18880101 > kTolerance;
}

// A number of the card form needs no text of its own to be read.
bool groupsPass(std::string_view bytes) {
  return startsWithDigits(bytes) ? asciiGroupsPass(bytes) : textGroupsPass(Text(bytes));
}

}  // namespace

bool hasCardForm(std::string_view number) {
  if (number.size() == 15) return allDigits(number);
  if (number.size() != 18) return false;
  const char last = number.back();
  return allDigits(number.substr(0, 17)) && (isDigit(last) || last == 'X' || last == 'x');
}

NumberFault numberFault(std::string_view number, FormRule rule) {
  // Length first: a long number may be kept cut, in the middle of a character.
  if (number.size() > kMaxNumberBytes) return NumberFault::TooLong;
  if (number.find('\0') != std::string_view::npos) return NumberFault::NulByte;
  // ASCII is UTF-8 and GBK alike; the round trip is for the rest, and costs a list of
  // millions more than all the other checks.
  const bool ascii = std::all_of(number.begin(), number.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!ascii && !utf8::isWellFormed(number)) return NumberFault::NotUtf8;
  if (!ascii && gbkToUtf8(utf8ToGbk(number).view()) != number) return NumberFault::NotGbk;
  if (rule == FormRule::CardForm && !hasCardForm(number)) return NumberFault::NotCardForm;
  return NumberFault::None;
}

std::string_view faultWord(NumberFault fault) {
  switch (fault) {
    case NumberFault::TooLong:
      return "too-long";
    case NumberFault::NulByte:
      return "nul-byte";
    case NumberFault::NotUtf8:
      return "not-utf8";
    case NumberFault::NotGbk:
      return "not-gbk";
    case NumberFault::NotCardForm:
      return "not-card-form";
    case NumberFault::WrongCheckCharacter:
      return "check-character";
    case NumberFault::BirthDateNotReal:
      return "birth-date";
    case NumberFault::DigitGroups:
      return "digit-groups";
    case NumberFault::NoNumber:
      return "no-number";
    case NumberFault::InexactNumber:
      return "inexact-number";
    case NumberFault::None:
      break;
  }
  return {};
}

NumberFault lookupFault(std::string_view number, FormRule rule, int today) {
  const NumberFault fault = numberFault(number, rule);
  if (fault != NumberFault::None || rule == FormRule::Any) return fault;
  return lookupFault(number, checkNumber(number, today));
}

NumberFault lookupFault(std::string_view number, const NumberCheck& check) {
  if (check.fault != NumberFault::None) return check.fault;
  if (check.digits == 18 && !check.checkRight) return NumberFault::WrongCheckCharacter;
  if (check.birthday.empty()) return NumberFault::BirthDateNotReal;
  if (!groupsPass(number)) return NumberFault::DigitGroups;
  return NumberFault::None;
}

int todayYmd() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

NumberCheck checkNumber(std::string_view number, int today) {
  NumberCheck check;
  check.fault = numberFault(number, FormRule::CardForm);
  if (check.fault != NumberFault::None) return check;
  check.digits = static_cast<int>(number.size());
  std::string_view birth;
  char sexDigit = 0;
  if (check.digits == 18) {
    check.checkCharacter = checkCharacter(number.substr(0, 17));
    check.checkRight = (number[17] == 'x' ? 'X' : number[17]) == check.checkCharacter;
    birth = number.substr(6, 8);
    sexDigit = number[16];
  } else {
    // The old form: a two-digit year of the 1900s and no check character.
    std::string& eighteen = check.eighteenDigits;
    eighteen.reserve(18);
    eighteen.append(number.substr(0, 6)).append("19").append(number.substr(6, 9));
    check.checkCharacter = checkCharacter(eighteen);
    eighteen += check.checkCharacter;
    birth = std::string_view(check.eighteenDigits).substr(6, 8);
    sexDigit = number[14];
  }
  check.birthday = realDate(birth, today);
  check.sex = (sexDigit - '0') % 2 == 1 ? Sex::Male : Sex::Female;
  check.valid = !check.birthday.empty() && (check.digits == 15 || check.checkRight);
  return check;
}

char checkCharacter(std::string_view first17) {
  // Weight of position i is 2^(17 - i) mod 11; the sum's remainder picks the character.
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  static constexpr char kCharacters[] = "10X98765432";
  if (first17.size() != 17) return 0;
  int sum = 0;
  for (std::size_t i = 0; i < first17.size(); ++i) {
    const char c = first17[i];
    if (c < '0' || c > '9') return 0;
    sum += (c - '0') * kWeights[i];
  }
  return kCharacters[sum % 11];
}

bool endsInCheckCharacter(std::string_view number) {
  if (number.size() != 18) return false;
  const char expected = checkCharacter(number.substr(0, 17));
  if (expected == 0) return false;
  const char last = number[17] == 'x' ? 'X' : number[17];
  return last == expected;
}

bool digitGroupsPass(const Text& cardNumber) { return groupsPass(cardNumber.view()); }

}  // namespace idq
