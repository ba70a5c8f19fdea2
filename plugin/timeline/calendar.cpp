// Dates of the timeline: the proleptic Gregorian calendar on day numbers.
#include "plugin/timeline/calendar.h"

#include <ctime>

namespace lexovar {

namespace {

constexpr int64_t SecondsInDay = 24 * 60 * 60;

// Rounds toward negative infinity, where C++ division truncates toward zero, so that a second or a
// day before 1970 lands in the earlier unit: FloorDivide(-1, 86400) is -1, not 0.
int64_t FloorDivide(int64_t value, int64_t divisor) {
  return value / divisor - (value % divisor != 0 && (value < 0) != (divisor < 0) ? 1 : 0);
}

// 1970-01-01 was a Thursday: Monday is 0.
int WeekdayOf(int32_t day) {
  // The shift makes day 0 come out as 3. The floored remainder keeps the result in 0 to 6 before
  // 1970 as well: day -4 gives shifted -1, and -1 - (-1 * 7) = 6, a Sunday.
  const int64_t shifted = int64_t{day} + 3;
  return static_cast<int>(shifted - FloorDivide(shifted, 7) * 7);
}

// Divisible by 100 is not leap unless also divisible by 400. Negative years also work, since a
// multiple still has remainder 0.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month) {
  constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, as DayOfDateText checks before calling here.
  return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

// The ISO week-numbering year of a day and the Monday of its week 1.
std::pair<int32_t, int32_t> IsoYearOf(int32_t monday) {
  // The week belongs to the year of its Thursday.
  const int32_t year = CivilDateOf(monday + 3).Year;
  // Week 1 is the week holding January 4, so its Monday is that day minus its weekday. The
  // argument must be a Monday for monday + 3 to reach the week's Thursday.
  const int32_t fourthOfJanuary = DayNumber({year, 1, 4});
  return {year, fourthOfJanuary - WeekdayOf(fourthOfJanuary)};
}

std::u16string Digits(int64_t value, size_t width) {
  std::u16string text;
  const bool negative = value < 0;
  uint64_t magnitude = negative ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  do {
    // Digits are prepended, lowest first. Zero padding goes in before the sign, so -5 at width 4
    // gives "-0005".
    text.insert(text.begin(), static_cast<char16_t>(u'0' + magnitude % 10));
    magnitude /= 10;
  } while (magnitude != 0);
  while (text.size() < width) text.insert(text.begin(), u'0');
  if (negative) text.insert(text.begin(), u'-');
  return text;
}

// Accepts only ASCII digits; an empty text or any other unit gives nullopt. Callers pass at most
// four units, so the int cannot overflow.
std::optional<int> ReadDigits(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return std::nullopt;
    value = value * 10 + (unit - u'0');
  }
  return value;
}

}  // namespace

WallClockSeconds WallClockNow() {
  // Every message asks: the zone's offset is looked up once a quarter of an hour (offsets change
  // only at such boundaries).
  constexpr std::time_t OffsetKept = 15 * 60;
  // The quarter-hour number of the last lookup, together with the local offset in seconds found
  // then (for example 3600 in a zone one hour ahead of UTC).
  static std::time_t keptSince = -1;
  static int64_t offset = 0;
  const std::time_t now = std::time(nullptr);
  if (now / OffsetKept != keptSince) {
    offset = WallClockOfUnixTime(now) - now;
    keptSince = now / OffsetKept;
  }
  return now + offset;
}

WallClockSeconds WallClockOfUnixTime(int64_t unixTime) {
  const std::time_t when = static_cast<std::time_t>(unixTime);
  std::tm local{};
  // Reading the local broken-down time back with timegm, as though it were UTC, counts local
  // wall-clock seconds. If localtime_r fails, the time is returned unchanged.
  if (localtime_r(&when, &local) == nullptr) return unixTime;
  return timegm(&local);
}

WallClockSeconds WallClockOfStamp(int64_t stamp) {
  // The stamp holds decimal fields YYYYMMDDhhmmss: the last two digits are seconds, the next two
  // minutes, the next two hours, and the rest the date.
  const int64_t seconds = stamp % 100, minutes = stamp / 100 % 100, hours = stamp / 10000 % 100;
  const int64_t date = stamp / 1000000;
  const int32_t day = DayNumber({static_cast<int32_t>(date / 10000), static_cast<int>(date / 100 % 100), static_cast<int>(date % 100)});
  return int64_t{day} * SecondsInDay + hours * 3600 + minutes * 60 + seconds;
}

int32_t DayOf(WallClockSeconds when) { return static_cast<int32_t>(FloorDivide(when, SecondsInDay)); }

int HourOfWeek(WallClockSeconds when) {
  // Floored, so secondOfDay stays within 0 to 86399. The result runs from 0 (Monday 00:00) to 167.
  const int64_t secondOfDay = when - FloorDivide(when, SecondsInDay) * SecondsInDay;
  return WeekdayOf(DayOf(when)) * 24 + static_cast<int>(secondOfDay / 3600);
}

// Howard Hinnant's civil-from-days and days-from-civil.
TCivilDate CivilDateOf(int32_t day) {
  // Years are counted from March, so February and its leap day fall last. shiftedMonth 0 is March,
  // and months 1 and 2 belong to the next civil year, hence the +1 below.
  const int64_t z = int64_t{day} + 719468;
  const int64_t era = FloorDivide(z, 146097);
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int dayOfMonth = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  return {static_cast<int32_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month, dayOfMonth};
}

int32_t DayNumber(const TCivilDate& date) {
  // The reverse mapping: January and February count as months 10 and 11 of the March-based year
  // before.
  const int64_t year = int64_t{date.Year} - (date.Month <= 2 ? 1 : 0);
  const int64_t era = FloorDivide(year, 400);
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (date.Month > 2 ? date.Month - 3 : date.Month + 9) + 2) / 5 + date.Day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return static_cast<int32_t>(era * 146097 + dayOfEra - 719468);
}

std::optional<TPeriodKind> PeriodKindNamed(std::u16string_view name) {
  if (name == u"day") return TPeriodKind::Day;
  if (name == u"week") return TPeriodKind::Week;
  if (name == u"month") return TPeriodKind::Month;
  if (name == u"year") return TPeriodKind::Year;
  return std::nullopt;
}

// A week starts on its Monday. Month and year starts go through the civil date back to day 1.
int32_t PeriodStart(int32_t day, TPeriodKind kind) {
  switch (kind) {
    case TPeriodKind::Day: return day;
    case TPeriodKind::Week: return day - WeekdayOf(day);
    case TPeriodKind::Month: {
      const TCivilDate date = CivilDateOf(day);
      return DayNumber({date.Year, date.Month, 1});
    }
    case TPeriodKind::Year: return DayNumber({CivilDateOf(day).Year, 1, 1});
  }
  return day;
}

std::u16string PeriodText(int32_t periodStart, TPeriodKind kind) {
  if (kind == TPeriodKind::Week) {
    const auto [year, firstMonday] = IsoYearOf(periodStart);
    // The week number counts whole weeks from the ISO year's first Monday, two digits wide, so
    // week 1 prints as W01.
    return Digits(year, 4) + u"-W" + Digits((periodStart - firstMonday) / 7 + 1, 2);
  }
  const TCivilDate date = CivilDateOf(periodStart);
  std::u16string text = Digits(date.Year, 4);
  if (kind == TPeriodKind::Year) return text;
  text += u'-' + Digits(date.Month, 2);
  if (kind == TPeriodKind::Month) return text;
  return text + u'-' + Digits(date.Day, 2);
}

// Only "YYYY", "YYYY-MM" and "YYYY-MM-DD" are accepted, any other length failing. `last` picks the
// final day of the year or month instead of the first. A day is checked against its month's
// length, so February 29 passes only in leap years.
std::optional<int32_t> DayOfDateText(std::u16string_view text, bool last) {
  const auto year = text.size() >= 4 ? ReadDigits(text.substr(0, 4)) : std::nullopt;
  if (!year) return std::nullopt;
  if (text.size() == 4) return last ? DayNumber({*year, 12, 31}) : DayNumber({*year, 1, 1});
  const auto month = text.size() >= 7 && text[4] == u'-' ? ReadDigits(text.substr(5, 2)) : std::nullopt;
  if (!month || *month < 1 || *month > 12) return std::nullopt;
  if (text.size() == 7) return DayNumber({*year, *month, last ? DaysInMonth(*year, *month) : 1});
  const auto day = text.size() == 10 && text[7] == u'-' ? ReadDigits(text.substr(8, 2)) : std::nullopt;
  if (!day || *day < 1 || *day > DaysInMonth(*year, *month)) return std::nullopt;
  return DayNumber({*year, *month, *day});
}

}  // namespace lexovar
