// The insights as the user asked to see them.
#include "plugin/insights/grouped_insights.h"

#include <algorithm>
#include <mutex>

namespace lexovar {

namespace {

// Names each key word by its family's most used form; returns the family keys.
std::vector<std::u16string_view> NameByShownForms(const TShownWords& shown, std::vector<TKeyWord>& keyWords) {
  std::vector<std::u16string_view> keys;
  keys.reserve(keyWords.size());
  for (TKeyWord& key : keyWords) {
    keys.push_back(key.Word);
    key.Word = shown.ShownOf(key.Word);
  }
  return keys;
}

int64_t DistinctWords(const TWordCounts& words) {
  return std::count_if(words.begin(), words.end(), [](const auto& word) { return word.second > 0; });
}

TShownKeyWords ShownKeyWordsAgainst(const TShownWords& account, const TShownWords& other, size_t limit) {
  TShownKeyWords shown;
  shown.KeyWords = KeyWordsAgainst(account.List(), other.List(), limit, account.HiddenFlags());
  shown.Cutoff = KeyWordThresholdFor(DistinctWords(account.List()));
  shown.KeyWordKeys = NameByShownForms(account, shown.KeyWords);
  return shown;
}

}  // namespace

std::u16string_view TShownWords::ShownOf(std::u16string_view word) const {
  return Grouped() ? Families->ShownOf(word) : word;
}

TWordCounts TShownWords::FormsOf(std::u16string_view key) const {
  if (!Grouped()) return {};
  const size_t family = Families->FamilyOf(key);
  if (family == Families->Words.size()) return {};
  const auto forms = Families->FormsOf(family);
  return TWordCounts(forms.begin(), forms.end());
}

namespace {

// The total's families' keys and counts. Those grouped last are taken again while a result holds
// them and the total has the same stamp: a window shows one account after another, and every
// change of a toggle, beside the same total, and holds what it shows while it computes the next.
std::shared_ptr<const TWordFamilies> TotalFamiliesOf(const TWordCounts& total, const TInsightsChoice& choice) {
  struct TKept {
    uint64_t Stamp = 0;
    TWordGrouping Grouping;
    std::string LatinLanguage;
    std::weak_ptr<const TWordFamilies> Families;
  };
  static std::mutex lock;
  static TKept kept;
  if (choice.TotalStamp != 0) {
    const std::lock_guard guard(lock);
    if (kept.Stamp == choice.TotalStamp && kept.Grouping == choice.Grouping && kept.LatinLanguage == choice.LatinLanguage)
      if (auto families = kept.Families.lock()) return families;
  }
  auto families = std::make_shared<const TWordFamilies>(FamilyCountsOf(total, choice.Grouping, choice.LatinLanguage));
  if (choice.TotalStamp != 0) {
    const std::lock_guard guard(lock);
    kept = {choice.TotalStamp, choice.Grouping, choice.LatinLanguage, families};
  }
  return families;
}

void HideCommonWords(TShownWords& shown, const TCommonWords* hidden) {
  if (hidden == nullptr || hidden->Size() == 0) return;
  const TWordCounts& listed = shown.List();
  shown.Hidden.resize(listed.size());
  for (size_t i = 0; i < listed.size(); ++i)
    shown.Hidden[i] = hidden->Contains(shown.Grouped() ? shown.Families->Shown[i] : listed[i].first);
}

}  // namespace

TShownWords ShownWordsOf(const TWordCounts& words, const TInsightsChoice& choice) {
  TShownWords shown;
  shown.Given = &words;
  if (choice.Grouping.Any())
    shown.Families = std::make_shared<const TWordFamilies>(GroupWords(words, choice.Grouping, choice.LatinLanguage));
  HideCommonWords(shown, choice.Hidden);
  return shown;
}

std::unique_ptr<TShownInsights> ShownInsightsOf(const TWordCounts& account, const TWordCounts* total,
                                                const TInsightsChoice& choice) {
  auto shown = std::make_unique<TShownInsights>();
  if (total == nullptr) {
    shown->Account = ShownWordsOf(account, choice);
  } else {
    // The total first: the account's words are nearly all its words, so that they are all booked
    // at once. The total's forms are never shown: its families' counts are enough.
    shown->Total.Given = total;
    shown->Account.Given = &account;
    if (choice.Grouping.Any()) {
      shown->Total.Families = TotalFamiliesOf(*total, choice);
      shown->Account.Families = std::make_shared<const TWordFamilies>(GroupWords(account, choice.Grouping, choice.LatinLanguage));
    }
    HideCommonWords(shown->Account, choice.Hidden);
  }
  const TWordCounts& accountWords = shown->Account.List();
  shown->Insights = InsightsOf(accountWords, total == nullptr ? accountWords : shown->Total.List(), shown->Account.HiddenFlags());
  shown->KeyWordKeys = NameByShownForms(shown->Account, shown->Insights.KeyWords);
  for (auto& [word, count] : shown->Insights.TopWords) word = shown->Account.ShownOf(word);
  return shown;
}

std::unique_ptr<TShownComparison> ShownComparisonOf(const TWordCounts& first, const TWordCounts& second,
                                                    const TInsightsChoice& choice, size_t limit) {
  auto shown = std::make_unique<TShownComparison>();
  shown->First = ShownWordsOf(first, choice);
  shown->Second = ShownWordsOf(second, choice);
  shown->FirstKeyWords = ShownKeyWordsAgainst(shown->First, shown->Second, limit);
  shown->SecondKeyWords = ShownKeyWordsAgainst(shown->Second, shown->First, limit);
  return shown;
}

}  // namespace lexovar
