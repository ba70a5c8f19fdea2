// The packed forms of counts by day in the timeline file: an account's counts of a word within
// one span of 256 days (a row of the file), and a stage's count changes of an account.
#pragma once

#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexovar {

// A change of an account's count of a word (its id in the file) on a day.
struct TDayChange {
  int64_t Word;
  int32_t Day;
  int64_t Count;
  // In the order of word, then day.
  auto operator<=>(const TDayChange& other) const = default;
};

// The span of a day: the day number divided by 256, rounded down.
inline int64_t SpanOf(int32_t day) { return day >> 8; }
inline bool SameWordAndSpan(const TDayChange& left, const TDayChange& right) {
  return left.Word == right.Word && SpanOf(left.Day) == SpanOf(right.Day);
}

// (day, count), ascending by day.
using TDayCount = std::pair<int32_t, int64_t>;

// Days of one span with counts above zero, each its place in the span (one byte) and its count.
void PackSpanDays(const std::vector<TDayCount>& days, std::string& packed);
// Appends the days of a span's row; ETimelineError (damaged) when the bytes are not such a row.
void UnpackSpanDays(std::string_view packed, int64_t span, std::vector<TDayCount>& days);
// `days` with the changes (of the same span, ascending) added, the days at zero or less left out.
void AddChangesToDays(const std::vector<TDayCount>& days, std::span<const TDayChange> changes, std::vector<TDayCount>& sum);

// Changes as three zigzag-coded LEB128 numbers each: the word less the word before, the day less
// the day before when the word is the same (else the day), the change. Changes in the order of
// word and day take mostly a byte each. `before` is the change packed before, null at the start.
void AppendChange(std::string& packed, const TDayChange& change, const TDayChange* before);
// Appends the changes packed by AppendChange; ETimelineError (damaged) when the bytes are not so.
void UnpackChanges(std::string_view packed, std::vector<TDayChange>& changes);

}  // namespace lexovar
