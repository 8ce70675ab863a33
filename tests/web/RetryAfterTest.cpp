/*
 * Runs retryAfterSeconds over a table of header values against one fixed present moment, so no
 * result depends on the clock. The value may be a count of seconds or an HTTP date, and the date
 * rows give the distance from that moment. A second test moves the moment to the lowest value of
 * the type to reach the overflow of that subtraction.
 */
#include <gtest/gtest.h>

#include <limits>

#include "web/RetryAfter.h"

namespace idq {
namespace {

// Sun, 06 Nov 1994 08:49:37 GMT.
constexpr long long kNow = 784111777;
// Both an exact result and the ceiling: 9223372036854775807 parses to it, and one more is held at
// it.
constexpr long long kMost = std::numeric_limits<long long>::max();

// The result -1 means the value fits neither form, while a date already past gives 0. For the date
// in the next year, 56 days less the 31777 s already gone of 6 November make 4806623.
TEST(RetryAfterTest, SecondsOfEachForm) {
  const struct {
    const char* name;
    const char* value;
    long long seconds;
  } rows[] = {
      {"empty", "", -1},
      {"blanks only", " \t ", -1},
      {"zero", "0", 0},
      {"delta", "120", 120},
      {"delta between blanks", " \t120 ", 120},
      {"leading zeros", "007", 7},
      {"largest delta", "9223372036854775807", kMost},
      {"delta past the type", "9223372036854775808", kMost},
      {"huge delta", "99999999999999999999999999999999", kMost},
      {"negative", "-5", -1},
      {"plus sign", "+5", -1},
      {"fraction", "1.5", -1},
      {"digits then junk", "12abc", -1},
      {"digits, blank, digits", "1 2", -1},
      {"date now", "Sun, 06 Nov 1994 08:49:37 GMT", 0},
      {"date 90 s ahead", "Sun, 06 Nov 1994 08:51:07 GMT", 90},
      {"date past", "Sat, 05 Nov 1994 08:49:37 GMT", 0},
      {"date before 1970", "Fri, 01 Jan 1960 00:00:00 GMT", 0},
      {"date in the next year", "Sun, 01 Jan 1995 00:00:00 GMT", 4806623},
      {"leap day", "Thu, 29 Feb 1996 00:00:00 GMT", 41440223},
      {"last day of 9999", "Fri, 31 Dec 9999 23:59:59 GMT", 252618189022},
      {"date between blanks", " Sun, 06 Nov 1994 08:51:07 GMT\t", 90},
      {"no such day", "Wed, 29 Feb 1995 00:00:00 GMT", -1},
      {"day 32", "Sun, 32 Oct 1994 00:00:00 GMT", -1},
      {"hour 24", "Sun, 06 Nov 1994 24:00:00 GMT", -1},
      {"one-digit day", "Sun, 6 Nov 1994 08:49:37 GMT", -1},
      {"lower-case names", "sun, 06 nov 1994 08:49:37 GMT", -1},
      {"no such month", "Sun, 06 Nev 1994 08:49:37 GMT", -1},
      {"zone other than GMT", "Sun, 06 Nov 1994 08:49:37 UTC", -1},
      {"RFC 850 form", "Sunday, 06-Nov-94 08:49:37 GMT", -1},
      {"asctime form", "Sun Nov  6 08:49:37 1994", -1},
      {"junk", "soon", -1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(retryAfterSeconds(Text(row.value), kNow), row.seconds);
  }
}

// The date is 253402300799 s after 1970, and subtracting the lowest long long from it would pass
// the type's range.
TEST(RetryAfterTest, ADateFarAheadOfAnEarlyNowSaturates) {
  const Text date("Fri, 31 Dec 9999 23:59:59 GMT");
  EXPECT_EQ(retryAfterSeconds(date, std::numeric_limits<long long>::min()), kMost);
}

}  // namespace
}  // namespace idq
