// Periods of the timeline: ISO weeks at the turn of a year, months of leap years, the dates a
// user types.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/timeline/calendar.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

int32_t Day(int32_t year, int month, int day) { return DayNumber({year, month, day}); }

TEST(Calendar, NamesThePeriodOfADay) {
  struct TCase {
    int32_t Day;
    TPeriodKind Kind;
    std::u16string Text;
  };
  const TCase cases[] = {
      {Day(2024, 12, 30), TPeriodKind::Week, u"2025-W01"},  // a Monday whose Thursday is in the next year
      {Day(2021, 1, 3), TPeriodKind::Week, u"2020-W53"},    // a Sunday in the last week of the year before
      {Day(2025, 1, 15), TPeriodKind::Week, u"2025-W03"},
      {Day(1969, 12, 31), TPeriodKind::Day, u"1969-12-31"},
      {Day(2024, 2, 29), TPeriodKind::Month, u"2024-02"},
      {Day(2000, 7, 4), TPeriodKind::Year, u"2000"},
  };
  for (const TCase& test : cases) EXPECT_EQ(PeriodText(PeriodStart(test.Day, test.Kind), test.Kind), test.Text);
  EXPECT_EQ(PeriodStart(Day(2025, 1, 5), TPeriodKind::Week), Day(2024, 12, 30)) << "weeks begin on Monday";
}

TEST(Calendar, ReadsDatesAsTheirFirstOrLastDay) {
  EXPECT_EQ(DayOfDateText(u"2024-02", true), Day(2024, 2, 29));
  EXPECT_EQ(DayOfDateText(u"2023-02", true), Day(2023, 2, 28));
  EXPECT_EQ(DayOfDateText(u"2025", false), Day(2025, 1, 1));
  EXPECT_EQ(DayOfDateText(u"2025", true), Day(2025, 12, 31));
  EXPECT_EQ(DayOfDateText(u"2025-03-09", true), Day(2025, 3, 9));
  for (std::u16string_view bad : {u"2023-02-29", u"2024-13", u"2024-1-05", u"yesterday", u"", u"2024-01-01x"})
    EXPECT_FALSE(DayOfDateText(bad, false)) << Utf16ToUtf8(bad);
}

TEST(Calendar, FilesAStampUnderItsDayAndHourOfTheWeek) {
  const WallClockSeconds sundayNight = WallClockOfStamp(20250105233000);
  EXPECT_EQ(DayOf(sundayNight), Day(2025, 1, 5));
  EXPECT_EQ(HourOfWeek(sundayNight), 167);
  EXPECT_EQ(HourOfWeek(WallClockOfStamp(20241230000000)), 0);
  EXPECT_EQ(DayOf(WallClockOfStamp(19691231120000)), -1) << "days before 1970 round down";
}

}  // namespace
}  // namespace lexovar
