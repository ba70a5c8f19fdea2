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

// Families grouped last for a list under its table's stamp, taken again while a result holds
// them: a window shows one account after another, and every change of a toggle, beside the same
// total, and holds what it shows while it computes the next.
class TKeptFamilies {
 public:
  // `withForms`: the families name their forms by the entries of the list grouped, so that they
  // serve only that very list again; keys and counts alone serve any list of the same stamp.
  template <typename Group>
  std::shared_ptr<const TWordFamilies> Of(const TWordCounts& words, uint64_t stamp, const TInsightsChoice& choice,
                                          bool withForms, Group group) {
    if (stamp != 0) {
      const std::lock_guard guard(FLock);
      // The same stamp is the same words and counts.
      if (FStamp == stamp && FGrouping == choice.Grouping && FLatinLanguage == choice.LatinLanguage &&
          (!withForms || (FEntries == words.data() && FSize == words.size())))
        if (auto families = FFamilies.lock()) return families;
    }
    auto families = std::make_shared<const TWordFamilies>(group());
    if (stamp != 0) {
      const std::lock_guard guard(FLock);
      FStamp = stamp;
      FGrouping = choice.Grouping;
      FLatinLanguage = choice.LatinLanguage;
      FEntries = words.data();
      FSize = words.size();
      FFamilies = families;
    }
    return families;
  }

 private:
  std::mutex FLock;
  uint64_t FStamp = 0;
  TWordGrouping FGrouping;
  std::string FLatinLanguage;
  const TWordCounts::value_type* FEntries = nullptr;
  size_t FSize = 0;
  std::weak_ptr<const TWordFamilies> FFamilies;
};

// The total's families' keys and counts.
std::shared_ptr<const TWordFamilies> TotalFamiliesOf(const TWordCounts& total, const TInsightsChoice& choice) {
  static TKeptFamilies kept;
  return kept.Of(total, choice.TotalStamp, choice, false, [&] { return FamilyCountsOf(total, choice.Grouping, choice.LatinLanguage); });
}

// An account's families with their forms.
std::shared_ptr<const TWordFamilies> AccountFamiliesOf(const TWordCounts& words, const TInsightsChoice& choice) {
  static TKeptFamilies kept;
  return kept.Of(words, choice.AccountStamp, choice, true, [&] { return GroupWords(words, choice.Grouping, choice.LatinLanguage); });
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
  if (choice.Grouping.Any()) shown.Families = AccountFamiliesOf(words, choice);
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
      shown->Account.Families = AccountFamiliesOf(account, choice);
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
  TInsightsChoice other = choice;
  other.AccountStamp = 0;
  shown->Second = ShownWordsOf(second, other);
  shown->FirstKeyWords = ShownKeyWordsAgainst(shown->First, shown->Second, limit);
  shown->SecondKeyWords = ShownKeyWordsAgainst(shown->Second, shown->First, limit);
  return shown;
}

}  // namespace lexovar
