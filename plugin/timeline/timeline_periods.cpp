// The timeline of one account by period.
#include "plugin/timeline/timeline_periods.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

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
  // A word's dated sum and the figures of its first period (when in range), its text in
  // FDatedTexts.
  struct TDatedWord {
    size_t TextStart, TextLength;
    int64_t Dated;
    TPeriodFigures* FirstPeriod;
  };

 public:
  explicit TPeriodTally(TTimelineQuery query) : FQuery(std::move(query)) {}
  const TTimelineQuery& Query() const { return FQuery; }

  void Row(std::u16string_view word, int32_t day, int64_t count) {
    TDaySlot& slot = Slot(day);
    if (word != FWord) {
      FinishWord();
      FWord = word;
      FFirstPeriod = slot.Period;
      FLastPeriod.reset();
      FSeenInRange = false;
    }
    FDated += count;
    if (FQuery.From && day < *FQuery.From) return;
    if (FQuery.To && day > *FQuery.To) return;
    if (slot.Figures == nullptr) {
      slot.Figures = &FPeriods[slot.Period];
      if (FQuery.WithGrowth) slot.Growth = &FGrowthDays[day];
    }
    if (slot.Growth != nullptr) {
      slot.Growth->Words += count;
      if (!FSeenInRange) ++slot.Growth->Distinct;
    }
    FSeenInRange = true;
    slot.Figures->Words += count;
    if (FLastPeriod != slot.Period) ++slot.Figures->Distinct;
    FLastPeriod = slot.Period;
  }

  // Notes the word's dated sum; the store is asked after the rows (`CompareWithStore`), perhaps
  // on another thread.
  void FinishWord() {
    if (FWord.empty() && FDated == 0) return;
    TPeriodFigures* first = nullptr;
    if (InRange(FFirstPeriod))
      if (const auto found = FPeriods.find(FFirstPeriod); found != FPeriods.end()) first = &found->second;
    FDatedWords.push_back({FDatedTexts.size(), FWord.size(), FDated, first});
    FDatedTexts += FWord;
    FDated = 0;
    FWord.clear();
  }

  // The store's counts against the dated sums, in one pass after the rows: the lookups then find
  // the store in the caches that the rows' reading would have taken.
  void CompareWithStore(const WordTable* store) {
    for (const TDatedWord& word : FDatedWords)
      Compare(StoreCount(store, std::u16string_view(FDatedTexts).substr(word.TextStart, word.TextLength)), word);
    FDatedWords.clear();
    FDatedTexts.clear();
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
  void Compare(int64_t stored, const TDatedWord& word) {
    // Counts of the word older than the timeline: its first use lies before it.
    if (stored <= word.Dated) {
      if (word.FirstPeriod != nullptr) ++word.FirstPeriod->New;
      if (stored > 0) ++FFullyDatedWords;
    }
    FDatedInStore += std::min(stored, word.Dated);
  }

  // A period's figures exist only for days in range; the first period of a word out of range
  // counts as new nowhere.
  bool InRange(int32_t period) const { return !FQuery.From || period >= PeriodStart(*FQuery.From, FQuery.By); }

  // A day's period and figures, worked out once for the days seen lately: the rows visit the same
  // few thousand days again and again, a slot for each day of any 22 years.
  struct TDaySlot {
    int32_t Day = 0;
    bool Filled = false;
    int32_t Period = 0;
    // Set at the first row in range (the maps' entries stay where they are).
    TPeriodFigures* Figures = nullptr;
    TGrowthPoint* Growth = nullptr;
  };
  TDaySlot& Slot(int32_t day) {
    TDaySlot& slot = FDaySlots[static_cast<uint32_t>(day) % FDaySlots.size()];
    if (!slot.Filled || slot.Day != day) slot = {day, true, PeriodStart(day, FQuery.By)};
    return slot;
  }

  const TTimelineQuery FQuery;
  std::vector<TDaySlot> FDaySlots = std::vector<TDaySlot>(8192);
  std::map<int32_t, TPeriodFigures> FPeriods;
  std::u16string FWord;
  int64_t FDated = 0;
  int32_t FFirstPeriod = 0;
  std::optional<int32_t> FLastPeriod;
  bool FSeenInRange = false;
  // By day: the words written and the words first used then.
  std::map<int32_t, TGrowthPoint> FGrowthDays;
  std::vector<TDatedWord> FDatedWords;
  std::u16string FDatedTexts;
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

struct TTimelineReading {
  explicit TTimelineReading(const TTimelineQuery& query) : Tally(query) {}
  TPeriodTally Tally;
};

std::shared_ptr<TTimelineReading> ReadTimeline(const TTimelineFile* timeline, const TTimelineQuery& query) {
  auto reading = std::make_shared<TTimelineReading>(query);
  TPeriodTally& tally = reading->Tally;
  if (timeline != nullptr)
    timeline->ForEachCount(query.Protocol, query.Key, query.Word,
                           [&tally](std::u16string_view word, int32_t day, int64_t count) { tally.Row(word, day, count); });
  tally.FinishWord();
  return reading;
}

std::vector<TGrowthPoint> GrowthOf(const TTimelineReading& reading) {
  return reading.Tally.Query().WithGrowth && !reading.Tally.Query().Word ? reading.Tally.Growth() : std::vector<TGrowthPoint>();
}

TTimelineTable TableOfReading(TTimelineReading& reading, const WordTable* store) {
  TPeriodTally& tally = reading.Tally;
  const TTimelineQuery& query = tally.Query();
  tally.CompareWithStore(store);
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
  table.Growth = GrowthOf(reading);
  return table;
}

TTimelineTable TimelineTable(const TTimelineFile* timeline, const WordTable* store, const TTimelineQuery& query) {
  return TableOfReading(*ReadTimeline(timeline, query), store);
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
