// The timeline of one account by period: words written, distinct words and new words (first
// used ever) per day, week, month or year, or one word's count per period.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "plugin/store/word_store.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/timeline_file.h"

namespace lexovar {

struct TTimelineQuery {
  uint8_t Protocol = 0;
  std::u16string Key;
  // The word as counted (its first unit upper-case); none for every word.
  std::optional<std::u16string> Word;
  TPeriodKind By = TPeriodKind::Month;
  // Days, both included.
  std::optional<int32_t> From, To;
  // The vocabulary growth curve too (only without a word).
  bool WithGrowth = false;
};

// One period's figures (for one word, only Words counts).
struct TPeriodRow {
  std::u16string Period;
  int64_t Words = 0, Distinct = 0, New = 0;
};
// The vocabulary after a day of the dated history: words written and distinct words so far.
struct TGrowthPoint {
  int64_t Words = 0, Distinct = 0;
};
// Heaps' law V = K * N^Exponent (N words written, V distinct words), fitted by least squares on
// ln V = ln K + Exponent * ln N over the points.
struct THeapsFit {
  double Exponent = 0;
  double Coefficient = 0;
};
std::optional<THeapsFit> FitHeaps(const std::vector<TGrowthPoint>& points);

struct TTimelineTable {
  // The store's counts the timeline does not date (only without a from or to), when there are any.
  std::optional<TPeriodRow> Undated;
  // Oldest first, periods without words left out.
  std::vector<TPeriodRow> Periods;
  // With WithGrowth: one point per day with words, in time order, of the dated history alone
  // (the first dated use of a word makes it new, whatever the undated counts hold) and within
  // the from and to.
  std::vector<TGrowthPoint> Growth;
};
TTimelineTable TimelineTable(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query);
// The same in two steps, for a window: the timeline read on a worker thread, then compared with
// the store where the store may be read. A reading's table is made once.
struct TTimelineReading;
std::shared_ptr<TTimelineReading> ReadTimeline(const TTimelineFile* timeline, const TTimelineQuery& query);
// The growth curve alone (it needs no store).
std::vector<TGrowthPoint> GrowthOf(const TTimelineReading& reading);
TTimelineTable TableOfReading(TTimelineReading& reading, const WordTable* store);

// "PERIOD<TAB>WORDS<TAB>DISTINCT<TAB>NEW" (with a word: "PERIOD<TAB>COUNT"), oldest first, one
// line per period with words. Without a from or to, the counts of the store older than the
// timeline come first as "undated"; a word with undated counts is new in none of the periods.
// `store` is the account's word table (null when it has none); without a timeline every count
// is undated.
std::vector<std::u16string> TimelineLines(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query);

// When a word was first and last used, as far as the timeline tells: no first day when some of
// its counts are older than the timeline (its first use lies before it), no last day when none
// of them is dated.
struct TWordUseDays {
  std::optional<int32_t> First, Last;
};
struct TWordTextHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view word) const { return std::hash<std::u16string_view>()(word); }
};
using TWordUseDaysTable = std::unordered_map<std::u16string, TWordUseDays, TWordTextHash, std::equal_to<>>;
// The dated words of the account; a word of the store missing from them is wholly undated.
TWordUseDaysTable WordUses(const TTimelineFile* timeline, const WordTable* store, uint8_t protocol, std::u16string_view key);

// The account's words with the counts the timeline dates between `from` and `to` (days, both
// included; none: no bound): what the period's lists are made of. Empty without a timeline.
WordTable PeriodWords(const TTimelineFile* timeline, uint8_t protocol, std::u16string_view key, std::optional<int32_t> from,
                      std::optional<int32_t> to);
// The words the timeline dates in each period between `from` and `to`, oldest first: ("YYYY-MM"
// or the period's other form, words), periods without words left out.
std::vector<std::pair<std::u16string, int64_t>> WordsByPeriod(const TTimelineFile* timeline, uint8_t protocol, std::u16string_view key,
                                                             TPeriodKind by, std::optional<int32_t> from, std::optional<int32_t> to);
// The same for every account, as the stores hold them: the accounts with words in the period.
ProtocolSlots PeriodStores(const TTimelineFile* timeline, std::optional<int32_t> from, std::optional<int32_t> to);

}  // namespace lexovar
