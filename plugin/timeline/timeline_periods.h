// The timeline of one account by period: words written, distinct words and new words (first
// used ever) per day, week, month or year, or one word's count per period.
#pragma once

#include <optional>
#include <string>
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
};

// One period's figures (for one word, only Words counts).
struct TPeriodRow {
  std::u16string Period;
  int64_t Words = 0, Distinct = 0, New = 0;
};
struct TTimelineTable {
  // The store's counts the timeline does not date (only without a from or to), when there are any.
  std::optional<TPeriodRow> Undated;
  // Oldest first, periods without words left out.
  std::vector<TPeriodRow> Periods;
};
TTimelineTable TimelineTable(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query);

// "PERIOD<TAB>WORDS<TAB>DISTINCT<TAB>NEW" (with a word: "PERIOD<TAB>COUNT"), oldest first, one
// line per period with words. Without a from or to, the counts of the store older than the
// timeline come first as "undated"; a word with undated counts is new in none of the periods.
// `store` is the account's word table (null when it has none); without a timeline every count
// is undated.
std::vector<std::u16string> TimelineLines(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query);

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
