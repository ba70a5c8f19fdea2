// The insights as the user asked to see them: the words grouped into families or not, the common
// words hidden from the lists of words or not. The richness figures always count every word; the
// key words and top words name a family by its most used form. One entry for the window, the
// report and the headless commands.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/insights/common_words.h"
#include "plugin/insights/insights.h"
#include "plugin/insights/word_families.h"

namespace lexovar {

struct TInsightsChoice {
  TWordGrouping Grouping;
  const TCommonWords* Hidden = nullptr;  // the words not to list; null: list every word
  std::string LatinLanguage = "english";
  // The total's WordTable::Stamp() when the total given is its words at that stamp, 0 otherwise:
  // its families are then grouped once for as long as a result grouped from them is held.
  uint64_t TotalStamp = 0;
  // Likewise the account's (the words given, or the first of two people): its families are taken
  // again while a result holds them, when the very list they were grouped from is given again
  // (a window that keeps its copy of the words while their table is unchanged).
  uint64_t AccountStamp = 0;
};

// The lists of words as shown: grouped when asked (the families own their keys; the forms are
// views into the words given), with a flag per entry for the words not to list.
struct TShownWords {
  std::shared_ptr<const TWordFamilies> Families;  // null when not grouped
  const TWordCounts* Given = nullptr;             // the words given
  std::vector<bool> Hidden;  // one flag per entry of List(); empty when nothing is hidden
  bool Grouped() const { return Families != nullptr; }
  const TWordCounts& List() const { return Grouped() ? Families->Words : *Given; }
  const std::vector<bool>* HiddenFlags() const { return Hidden.empty() ? nullptr : &Hidden; }
  std::u16string_view ShownOf(std::u16string_view word) const;
  // The forms of the family with this key, most used first; none when not grouped.
  TWordCounts FormsOf(std::u16string_view key) const;
};
TShownWords ShownWordsOf(const TWordCounts& words, const TInsightsChoice& choice);

// Views in Insights point into the families held here and into the words given.
struct TShownInsights {
  TShownWords Account;
  TShownWords Total;  // grouped: the families' keys and counts only (FamilyCountsOf)
  TInsights Insights;
  // The family key of each key word (its Word is the family's most used form).
  std::vector<std::u16string_view> KeyWordKeys;
};
// `total` null: the account is the total itself.
std::unique_ptr<TShownInsights> ShownInsightsOf(const TWordCounts& account, const TWordCounts* total,
                                                const TInsightsChoice& choice);

// What sets one person apart from another, as shown.
struct TShownKeyWords {
  std::vector<TKeyWord> KeyWords;
  std::vector<std::u16string_view> KeyWordKeys;
  double Cutoff = 0;  // the G2 they passed
};
// Two people side by side: each one's words grouped once, and each one's key words against the
// other's words. Views in the key words point into the families held here and into the words given.
struct TShownComparison {
  TShownWords First, Second;
  TShownKeyWords FirstKeyWords, SecondKeyWords;
};
std::unique_ptr<TShownComparison> ShownComparisonOf(const TWordCounts& first, const TWordCounts& second,
                                                    const TInsightsChoice& choice, size_t limit = KeyWordLimit);

}  // namespace lexovar
