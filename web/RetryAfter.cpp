#include "web/RetryAfter.h"

#include <array>
#include <limits>
#include <string_view>

namespace idq {
namespace {

using View = std::string_view;

constexpr std::array<View, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<View, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The number of exactly `count` digits at `at`, or -1.
int digitsAt(View text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (!isDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The place in `names` of the three letters at `at`, or -1.
template <std::size_t N>
int nameAt(View text, std::size_t at, const std::array<View, N>& names) {
  for (std::size_t i = 0; i < N; ++i) {
    if (text.substr(at, 3) == names[i]) return static_cast<int>(i);
  }
  return -1;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
  constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 1 && isLeapYear(year) ? 29 : kDaysIn[month];
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar; `month` counts from 0.
long long daysFromEpoch(int year, int month, int day) {
  const int y = month < 2 ? year - 1 : year;
  const int era = y / 400;
  const int yearOfEra = y - era * 400;
  const int shiftedMonth = month < 2 ? month + 10 : month - 2;
  const int dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<long long>(era) * 146097 + dayOfEra - 719468;
}

// The Unix time of an IMF-fixdate ("Sun, 06 Nov 1994 08:49:37 GMT") in `time`; false when the
// text is not one or names no real day.
bool readDate(View date, long long& time) {
  // Sun, 06 Nov 1994 08:49:37 GMT
  // 0    5  8   12   17 20 23 26
  if (date.size() != 29 || date.substr(3, 2) != ", " || date[7] != ' ' || date[11] != ' ' ||
      date[16] != ' ' || date[19] != ':' || date[22] != ':' || date.substr(25) != " GMT") {
    return false;
  }
  const int weekday = nameAt(date, 0, kDays);
  const int day = digitsAt(date, 5, 2);
  const int month = nameAt(date, 8, kMonths);
  const int year = digitsAt(date, 12, 4);
  const int hour = digitsAt(date, 17, 2);
  const int minute = digitsAt(date, 20, 2);
  const int second = digitsAt(date, 23, 2);
  if (weekday < 0 || month < 0 || year < 0 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
      second < 0 || second > 60 || day < 1 || day > daysInMonth(year, month)) {
    return false;
  }
  time = daysFromEpoch(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return true;
}

}  // namespace

long long retryAfterSeconds(const Text& value, long long now) {
  constexpr long long kMost = std::numeric_limits<long long>::max();
  View text = value.view();
  const auto first = text.find_first_not_of(" \t");
  if (first == View::npos) return -1;
  text = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (isDigit(text.front())) {
    long long seconds = 0;
    for (const char c : text) {
      if (!isDigit(c)) return -1;
      const int digit = c - '0';
      seconds = seconds > (kMost - digit) / 10 ? kMost : seconds * 10 + digit;
    }
    return seconds;
  }
  long long when = 0;
  if (!readDate(text, when)) return -1;
  if (when <= now) return 0;
  // A `now` far before any date would take the difference past the type.
  return now < 0 && when > kMost + now ? kMost : when - now;
}

}  // namespace idq
