// The error log's time stamp from the C library's locale.
#include "platform/local_time.h"

#include <clocale>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// Builds 5 March 2024 (tm_mon counts from zero) at the given local time. A tm_isdst of -1 lets
// mktime work out daylight saving itself.
std::time_t LocalTime(int hour, int minute, int second) {
  std::tm parts{};
  parts.tm_year = 2024 - 1900;
  parts.tm_mon = 2;
  parts.tm_mday = 5;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  parts.tm_isdst = -1;
  return std::mktime(&parts);
}

TEST(LocalTime, ShortDateAndLongTimeWithoutTheTimeAtMidnight) {
  // The result of setlocale is copied, since later calls may overwrite it. The "C" locale makes
  // the expected text independent of the machine.
  const std::string previous = std::setlocale(LC_TIME, nullptr);
  std::setlocale(LC_TIME, "C");
  EXPECT_EQ(LocalDateTimeText(LocalTime(12, 34, 56)), u"03/05/24 12:34:56");
  EXPECT_EQ(LocalDateTimeText(LocalTime(0, 0, 1)), u"03/05/24 00:00:01");
  // At exactly midnight only the date is shown.
  EXPECT_EQ(LocalDateTimeText(LocalTime(0, 0, 0)), u"03/05/24");
  std::setlocale(LC_TIME, previous.c_str());
}

}  // namespace
}  // namespace lexovar
