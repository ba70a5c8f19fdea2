// Dates of the timeline. Times are wall-clock seconds from 1970-01-01 00:00 as the writer's clock
// showed them (local time, no zone): a message is filed under the day its writer saw, and an
// export's times are taken as the export writes them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lexovar {

using WallClockSeconds = int64_t;

inline constexpr int HoursInWeek = 7 * 24;

// Now on this machine's local clock.
WallClockSeconds WallClockNow();
// A moment in seconds since 1970-01-01 00:00 UTC on this machine's local clock.
WallClockSeconds WallClockOfUnixTime(int64_t unixTime);
// Day number: days from 1970-01-01.
int32_t DayOf(WallClockSeconds when);
// 0 for Monday 00:00–00:59, up to 167 for Sunday 23:00–23:59.
int HourOfWeek(WallClockSeconds when);

// A local date and time written as the number YYYYMMDDhhmmss.
WallClockSeconds WallClockOfStamp(int64_t stamp);

struct TCivilDate {
  int32_t Year;
  int Month;  // 1–12
  int Day;    // 1–31
};
TCivilDate CivilDateOf(int32_t day);
int32_t DayNumber(const TCivilDate& date);

// How days are grouped into periods.
enum class TPeriodKind { Day, Week, Month, Year };
std::optional<TPeriodKind> PeriodKindNamed(std::u16string_view name);
// The first day of the period that holds `day` (for a week, its Monday): periods sort as these.
int32_t PeriodStart(int32_t day, TPeriodKind kind);
// "YYYY-MM-DD", ISO "YYYY-Www", "YYYY-MM" or "YYYY".
std::u16string PeriodText(int32_t periodStart, TPeriodKind kind);

// "YYYY-MM-DD", "YYYY-MM" or "YYYY": its first day, or with `last` its last; nothing when the
// text is no such date.
std::optional<int32_t> DayOfDateText(std::u16string_view text, bool last);

}  // namespace lexovar
