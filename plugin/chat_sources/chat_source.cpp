// Times and identities of chat export messages.
#include "plugin/chat_sources/chat_source.h"

#include <algorithm>
#include <charconv>

#include <xxhash.h>

namespace lexovar {

namespace {

// The most room kept for digesting the next message's identity.
constexpr size_t KeptIdentityRoom = 1 << 20;

std::optional<int> Digits(std::string_view text, size_t at, size_t count) {
  if (text.size() < at + count) return std::nullopt;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The civil date of a day counted from 1970-01-01 (proleptic Gregorian).
void CivilFromDays(int64_t days, int64_t& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  year = yearOfEra + era * 400 + (month <= 2);
}

}  // namespace

std::optional<TLocalStamp> LocalStampOfUnixTime(std::time_t seconds) {
  // The zone's offset is asked once a quarter hour of time (localtime_r reads the zone at every
  // call): zones change their offsets only at a quarter hour.
  constexpr std::time_t Quarter = 900;
  thread_local std::optional<std::time_t> offsetQuarter;
  thread_local long offset = 0;
  const std::time_t quarter = seconds / Quarter - (seconds % Quarter < 0);
  if (offsetQuarter != quarter) {
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
    offset = local.tm_gmtoff;
    offsetQuarter = quarter;
  }
  const int64_t local = static_cast<int64_t>(seconds) + offset;
  const int64_t days = local / 86400 - (local % 86400 < 0);
  const int64_t inDay = local - days * 86400;
  // A chat's messages come a day after another: the day's date is worked out once.
  thread_local std::optional<int64_t> datedDay;
  thread_local int64_t year = 0;
  thread_local int month = 0, day = 0;
  if (datedDay != days) {
    CivilFromDays(days, year, month, day);
    datedDay = days;
  }
  return LocalStamp(static_cast<int>(std::clamp<int64_t>(year, 0, 10000)), month, day, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                    static_cast<int>(inDay % 60));
}

std::optional<TLocalStamp> LocalStampOfIsoTime(std::string_view text) {
  const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
  const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
  if (!year || !month || !day || !hour || !minute || !second || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    ++at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  }
  if (at == text.size()) return LocalStamp(*year, *month, *day, *hour, *minute, *second);
  int offsetMinutes = 0;
  if (text[at] != 'Z') {
    const auto offsetHours = Digits(text, at + 1, 2), offsetRest = Digits(text, at + 4, 2);
    if ((text[at] != '+' && text[at] != '-') || !offsetHours || !offsetRest) return std::nullopt;
    offsetMinutes = (*offsetHours * 60 + *offsetRest) * (text[at] == '-' ? -1 : 1);
  }
  if (*month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  const int64_t utc = DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second - offsetMinutes * 60;
  return LocalStampOfUnixTime(static_cast<std::time_t>(utc));
}

uint64_t MessageIdentity(std::initializer_list<std::string_view> parts) {
  // The digest of the parts each after its length, taken at once over a buffer whose room stays
  // from one message to the next: the same digest as fed in pieces, without a state to allocate.
  thread_local std::string joined;
  joined.clear();
  for (std::string_view part : parts) {
    const uint64_t size = part.size();
    joined.append(reinterpret_cast<const char*>(&size), sizeof size).append(part);
  }
  const uint64_t digest = XXH3_64bits(joined.data(), joined.size());
  // The room of an outsized message is not kept for the rest of the run.
  if (joined.capacity() > KeptIdentityRoom) std::string().swap(joined);
  return digest;
}

}  // namespace lexovar
