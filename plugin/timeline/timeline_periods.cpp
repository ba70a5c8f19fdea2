// The timeline of one account by period.
#include "plugin/timeline/timeline_periods.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "plugin/common/texts.h"

namespace lexovar {

namespace {

struct TPeriodFigures {
  int64_t Words = 0;
  int64_t Distinct = 0;
  int64_t New = 0;
};

int64_t StoreCount(const WordTable* store, std::u16string_view word) {
  const int32_t* count = store != nullptr ? store->Find(word) : nullptr;
  return count != nullptr ? std::max<int32_t>(*count, 0) : 0;
}

// Reads the rows of one word after another (they come grouped by word, days ascending).
class TPeriodTally {
 public:
  TPeriodTally(const WordTable* store, const TTimelineQuery& query) : FStore(store), FQuery(query) {}

  void Row(std::u16string_view word, int32_t day, int64_t count) {
    if (word != FWord) {
      FinishWord();
      FWord = word;
      FFirstPeriod = PeriodStart(day, FQuery.By);
      FLastPeriod.reset();
      FSeenInRange = false;
    }
    FDated += count;
    if (FQuery.From && day < *FQuery.From) return;
    if (FQuery.To && day > *FQuery.To) return;
    if (FQuery.WithGrowth) {
      TGrowthPoint& onDay = FGrowthDays[day];
      onDay.Words += count;
      if (!FSeenInRange) ++onDay.Distinct;
    }
    FSeenInRange = true;
    const int32_t period = PeriodStart(day, FQuery.By);
    TPeriodFigures& figures = FPeriods[period];
    figures.Words += count;
    if (FLastPeriod != period) ++figures.Distinct;
    FLastPeriod = period;
  }

  void FinishWord() {
    if (FWord.empty() && FDated == 0) return;
    const int64_t stored = StoreCount(FStore, FWord);
    // Counts of the word older than the timeline: its first use lies before it.
    if (stored <= FDated) {
      if (const auto found = FPeriods.find(FFirstPeriod); found != FPeriods.end() && InRange(FFirstPeriod)) ++found->second.New;
      if (stored > 0) ++FFullyDatedWords;
    }
    FDatedInStore += std::min(stored, FDated);
    FDated = 0;
    FWord.clear();
  }

  const std::map<int32_t, TPeriodFigures>& Periods() const { return FPeriods; }
  // The days' words and new words summed up in time order; days whose words cancel out are left out.
  std::vector<TGrowthPoint> Growth() const {
    std::vector<TGrowthPoint> points;
    TGrowthPoint sum;
    for (const auto& [day, onDay] : FGrowthDays) {
      if (onDay.Words == 0) continue;
      sum.Words += onDay.Words;
      sum.Distinct += onDay.Distinct;
      points.push_back(sum);
    }
    return points;
  }
  // Store counts the timeline does not date, and the words that have some.
  int64_t UndatedWords(int64_t storeWords) const { return storeWords - FDatedInStore; }
  int64_t UndatedDistinct(int64_t storeDistinct) const { return storeDistinct - FFullyDatedWords; }

 private:
  // A period's figures exist only for days in range; the first period of a word out of range
  // counts as new nowhere.
  bool InRange(int32_t period) const { return !FQuery.From || period >= PeriodStart(*FQuery.From, FQuery.By); }

  const WordTable* FStore;
  const TTimelineQuery& FQuery;
  std::map<int32_t, TPeriodFigures> FPeriods;
  std::u16string FWord;
  int64_t FDated = 0;
  int32_t FFirstPeriod = 0;
  std::optional<int32_t> FLastPeriod;
  bool FSeenInRange = false;
  // By day: the words written and the words first used then.
  std::map<int32_t, TGrowthPoint> FGrowthDays;
  int64_t FDatedInStore = 0;
  int64_t FFullyDatedWords = 0;
};

std::u16string Line(const TPeriodRow& row, bool oneWord) {
  std::u16string text = row.Period + u'\t' + IntToText(row.Words);
  if (!oneWord) (((text += u'\t') += IntToText(row.Distinct)) += u'\t') += IntToText(row.New);
  return text;
}

}  // namespace

std::optional<THeapsFit> FitHeaps(const std::vector<TGrowthPoint>& points) {
  double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (const TGrowthPoint& point : points) {
    if (point.Words <= 0 || point.Distinct <= 0) continue;
    const double x = std::log(static_cast<double>(point.Words)), y = std::log(static_cast<double>(point.Distinct));
    ++n;
    sumX += x;
    sumY += y;
    sumXX += x * x;
    sumXY += x * y;
  }
  const double spread = n * sumXX - sumX * sumX;
  if (n < 2 || spread <= 0) return std::nullopt;
  const double slope = (n * sumXY - sumX * sumY) / spread;
  return THeapsFit{slope, std::exp((sumY - slope * sumX) / n)};
}

TTimelineTable TimelineTable(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query) {
  TPeriodTally tally(store, query);
  if (timeline != nullptr)
    timeline->ForEachCount(query.Protocol, query.Key, query.Word,
                           [&tally](std::u16string_view word, int32_t day, int64_t count) { tally.Row(word, day, count); });
  tally.FinishWord();
  TTimelineTable table;
  if (!query.From && !query.To) {
    int64_t storeWords = 0, storeDistinct = 0;
    if (query.Word) {
      storeWords = StoreCount(store, *query.Word);
      storeDistinct = storeWords > 0 ? 1 : 0;
    } else if (store != nullptr) {
      for (const auto& [word, count] : store->InOrder()) {
        if (count <= 0) continue;
        storeWords += count;
        ++storeDistinct;
      }
    }
    const int64_t undated = tally.UndatedWords(storeWords);
    const int64_t undatedDistinct = tally.UndatedDistinct(storeDistinct);
    if (undated > 0) table.Undated = TPeriodRow{u"undated", undated, undatedDistinct, undatedDistinct};
  }
  for (const auto& [period, figures] : tally.Periods())
    if (figures.Words != 0) table.Periods.push_back({PeriodText(period, query.By), figures.Words, figures.Distinct, figures.New});
  if (query.WithGrowth && !query.Word) table.Growth = tally.Growth();
  return table;
}

std::vector<std::u16string> TimelineLines(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query) {
  const TTimelineTable table = TimelineTable(timeline, store, query);
  std::vector<std::u16string> lines;
  if (table.Undated) lines.push_back(Line(*table.Undated, query.Word.has_value()));
  for (const TPeriodRow& row : table.Periods) lines.push_back(Line(row, query.Word.has_value()));
  return lines;
}

TWordUseDaysTable WordUses(const TTimelineFile* timeline, const WordTable* store, uint8_t protocol, std::u16string_view key) {
  TWordUseDaysTable uses;
  if (timeline == nullptr) return uses;
  timeline->ForEachWordSpan(protocol, key, [&](std::u16string_view word, int32_t first, int32_t last, int64_t dated) {
    if (dated <= 0) return;
    const bool olderCounts = StoreCount(store, word) > dated;
    uses.emplace(std::u16string(word), TWordUseDays{olderCounts ? std::nullopt : std::optional(first), last});
  });
  return uses;
}

WordTable PeriodWords(const TTimelineFile* timeline, uint8_t protocol, std::u16string_view key, std::optional<int32_t> from,
                      std::optional<int32_t> to) {
  WordTable words;
  if (timeline == nullptr) return words;
  timeline->ForEachCount(protocol, key, std::nullopt, [&](std::u16string_view word, int32_t day, int64_t count) {
    if ((!from || day >= *from) && (!to || day <= *to)) words.AddCount(word, count);
  });
  return words;
}

std::vector<std::pair<std::u16string, int64_t>> WordsByPeriod(const TTimelineFile* timeline, uint8_t protocol, std::u16string_view key,
                                                             TPeriodKind by, std::optional<int32_t> from, std::optional<int32_t> to) {
  std::map<int32_t, int64_t> words;
  if (timeline != nullptr)
    timeline->ForEachCount(protocol, key, std::nullopt, [&](std::u16string_view, int32_t day, int64_t count) {
      if ((!from || day >= *from) && (!to || day <= *to)) words[PeriodStart(day, by)] += count;
    });
  std::vector<std::pair<std::u16string, int64_t>> periods;
  for (const auto& [period, count] : words)
    if (count > 0) periods.emplace_back(PeriodText(period, by), count);
  return periods;
}

ProtocolSlots PeriodStores(const TTimelineFile* timeline, std::optional<int32_t> from, std::optional<int32_t> to) {
  ProtocolSlots stores;
  if (timeline == nullptr) return stores;
  timeline->ForEachAccount([&](uint8_t protocol, std::u16string_view key) {
    WordTable words = PeriodWords(timeline, protocol, key, from, to);
    if (words.Empty()) return;
    if (!stores[protocol]) stores[protocol] = std::make_unique<AccountTable>();
    stores[protocol]->insert_or_assign(std::u16string(key), std::move(words));
  });
  return stores;
}

}  // namespace lexovar
