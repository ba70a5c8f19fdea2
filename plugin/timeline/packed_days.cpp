// The packed forms of counts by day.
#include "plugin/timeline/packed_days.h"

#include "plugin/timeline/timeline_file.h"

namespace lexovar {

namespace {

// Thrown for any packed bytes that do not decode; the second argument is true, as Fail in
// timeline_file.cpp sets it for a corrupt SQLite file.
[[noreturn]] void Damaged() { throw ETimelineError("a packed row of counts is damaged", true); }

// Writes the number at `out` (at most 10 bytes); the end.
char* PutNumber(char* out, uint64_t value) {
  // LEB128 takes seven bits at a time, lowest first, and sets the top bit on every byte but the
  // last: 300 is written as 0xAC 0x02, and UINT64_MAX takes ten bytes.
  for (; value >= 0x80; value >>= 7) *out++ = static_cast<char>((value & 0x7F) | 0x80);
  *out++ = static_cast<char>(value);
  return out;
}

// Reads the number that starts at `at` and moves `at` past it. Running out of bytes is damage, and
// so are ten bytes that all have the top bit set.
uint64_t ReadNumber(std::string_view packed, size_t& at) {
  uint64_t value = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (at == packed.size()) Damaged();
    const auto unit = static_cast<uint8_t>(packed[at++]);
    value |= uint64_t{unit & 0x7Fu} << shift;
    if ((unit & 0x80) == 0) return value;
  }
  Damaged();
}

// Zigzag maps 0, -1, 1, -2, 2 to 0, 1, 2, 3, 4, so a small negative difference also packs into one
// byte; Unzigzag is its inverse.
uint64_t Zigzag(int64_t value) { return (static_cast<uint64_t>(value) << 1) ^ static_cast<uint64_t>(value >> 63); }
int64_t Unzigzag(uint64_t value) { return static_cast<int64_t>(value >> 1) ^ -static_cast<int64_t>(value & 1); }

}  // namespace

void PackSpanDays(const std::vector<TDayCount>& days, std::string& packed) {
  // Written in place: a day takes at most 11 bytes.
  packed.resize(days.size() * 11);
  char* out = packed.data();
  for (const auto& [day, count] : days) {
    *out++ = static_cast<char>(day & 0xFF);
    out = PutNumber(out, static_cast<uint64_t>(count));
  }
  packed.resize(static_cast<size_t>(out - packed.data()));
}

void UnpackSpanDays(std::string_view packed, int64_t span, std::vector<TDayCount>& days) {
  // Only the days this call appends are checked for order, so `days` may already hold others.
  const size_t first = days.size();
  for (size_t at = 0; at < packed.size();) {
    // The day is rebuilt from span and place: span 77 with place 10 gives 77 * 256 + 10 = 19722.
    const int64_t day = span * 256 + static_cast<uint8_t>(packed[at++]);
    const uint64_t count = ReadNumber(packed, at);
    // Ascending days with counts keep every sum and merge exact.
    if (day < INT32_MIN || day > INT32_MAX || count == 0 || count > INT64_MAX || (days.size() > first && day <= days.back().first))
      Damaged();
    days.emplace_back(static_cast<int32_t>(day), static_cast<int64_t>(count));
  }
}

void AddChangesToDays(const std::vector<TDayCount>& days, std::span<const TDayChange> changes, std::vector<TDayCount>& sum) {
  sum.clear();
  size_t kept = 0;
  const auto take = [&sum](int32_t day, int64_t count) {
    if (!sum.empty() && sum.back().first == day) sum.back().second += count;
    else sum.emplace_back(day, count);
  };
  // `changes` must ascend by day. Each change first takes the held days up to its own, so a change
  // on a held day lands on it: days {(5,3),(9,1)} with changes {(5,-3),(7,2)} give
  // {(5,0),(7,2),(9,1)}.
  for (const TDayChange& change : changes) {
    for (; kept < days.size() && days[kept].first <= change.Day; ++kept) take(days[kept].first, days[kept].second);
    take(change.Day, change.Count);
  }
  for (; kept < days.size(); ++kept) take(days[kept].first, days[kept].second);
  // Days at zero or below go, since UnpackSpanDays refuses a count of 0: the example above leaves
  // {(7,2),(9,1)}.
  std::erase_if(sum, [](const TDayCount& day) { return day.second <= 0; });
}

void AppendChange(std::string& packed, const TDayChange& change, const TDayChange* before) {
  const bool sameWord = before != nullptr && before->Word == change.Word;
  // Room for three numbers of at most ten bytes each.
  char numbers[30];
  char* out = PutNumber(numbers, Zigzag(change.Word - (before != nullptr ? before->Word : 0)));
  // The day is a difference only within the same word: word 7 day 100 followed by word 7 day 103
  // count 1 packs as 0, 6, 2, three bytes.
  out = PutNumber(out, Zigzag(int64_t{change.Day} - (sameWord ? before->Day : 0)));
  out = PutNumber(out, Zigzag(change.Count));
  packed.append(numbers, out);
}

void UnpackChanges(std::string_view packed, std::vector<TDayChange>& changes) {
  const size_t first = changes.size();
  for (size_t at = 0; at < packed.size();) {
    // As in AppendChange, `before` is the change decoded just before in this call, so the first
    // change decoded is taken whole.
    const TDayChange* before = changes.size() > first ? &changes.back() : nullptr;
    const int64_t word = Unzigzag(ReadNumber(packed, at)) + (before != nullptr ? before->Word : 0);
    // Whether the day is a difference is decided by the decoded word, the same test AppendChange
    // made when packing.
    const int64_t day = Unzigzag(ReadNumber(packed, at)) + (before != nullptr && before->Word == word ? before->Day : 0);
    const int64_t count = Unzigzag(ReadNumber(packed, at));
    // Only the day is checked; word and count may take any 64-bit value.
    if (day < INT32_MIN || day > INT32_MAX) Damaged();
    changes.push_back({word, static_cast<int32_t>(day), count});
  }
}

}  // namespace lexovar
