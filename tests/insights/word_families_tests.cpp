// Word families: Snowball's stems by script, case grouping, and the insights over families.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "plugin/insights/grouped_insights.h"
#include "plugin/insights/word_families.h"
#include "platform/utf.h"

namespace lexovar {
namespace {

// Words and the stem Snowball's stemmer of their script gives them (its published outputs for
// these words), the word lower-cased first.
TEST(FamilyKeys, SnowballStemsByScript) {
  const struct {
    std::u16string_view Word, Key;
  } cases[] = {
      {u"Файл", u"файл"},       {u"Файла", u"файл"},     {u"Файлов", u"файл"},   {u"Файлы", u"файл"},
      {u"Книгу", u"книг"},      {u"Ёлка", u"елк"},       {u"Елка", u"елк"},      {u"Программы", u"программ"},
      {u"Running", u"run"},     {u"Runs", u"run"},       {u"Ran", u"ran"},       {u"Generously", u"generous"},
      {u"Connected", u"connect"}, {u"CONNECTING", u"connect"},
      {u"\u6f22\u5b57", u"\u6f22\u5b57"},  // no stemmer for Han: the word itself
      {u"42", u"42"},
  };
  TFamilyKeys keys({.Forms = true, .Case = true});
  for (const auto& [word, key] : cases) EXPECT_EQ(keys.KeyOf(word), key) << Utf16ToUtf8(word);
  // Latin words in the language chosen: German stems "Häuser" and "Hauses" alike, English does not.
  TFamilyKeys german({.Forms = true, .Case = true}, "german");
  EXPECT_EQ(german.KeyOf(u"H\u00e4user"), german.KeyOf(u"Hauses"));
  EXPECT_EQ(german.KeyOf(u"\u0424\u0430\u0439\u043b\u044b"), u"файл") << "Cyrillic stays Russian";
  TFamilyKeys unknown({.Forms = true, .Case = true}, "klingon");
  EXPECT_EQ(unknown.KeyOf(u"Connected"), u"connect") << "an unknown language falls back to English";
}

TEST(FamilyKeys, CaseAloneAndFormsWithoutCase) {
  TFamilyKeys caseOnly({.Forms = false, .Case = true});
  EXPECT_EQ(caseOnly.KeyOf(u"THE"), caseOnly.KeyOf(u"The"));
  EXPECT_EQ(caseOnly.KeyOf(u"SHell"), u"shell");
  EXPECT_NE(caseOnly.KeyOf(u"Shells"), caseOnly.KeyOf(u"Shell"));
  // Forms without case: the same case shape meets, another shape stays apart, a mixed one alone.
  TFamilyKeys formsOnly({.Forms = true, .Case = false});
  EXPECT_EQ(formsOnly.KeyOf(u"Файлы"), formsOnly.KeyOf(u"Файла"));
  EXPECT_EQ(formsOnly.KeyOf(u"ФАЙЛЫ"), formsOnly.KeyOf(u"ФАЙЛ"));
  EXPECT_NE(formsOnly.KeyOf(u"ФАЙЛ"), formsOnly.KeyOf(u"Файл"));
  EXPECT_NE(formsOnly.KeyOf(u"SHell"), formsOnly.KeyOf(u"Shell"));
  EXPECT_EQ(formsOnly.KeyOf(u"shells"), u"shell");
}

TEST(GroupWords, FamiliesSumTheirFormsAndShowTheMostUsed) {
  // Input in word order, as the store gives it, with a damaged count.
  const TWordCounts words{{u"Cat", 1},   {u"Cats", 4},   {u"Dog", -2},  {u"THE", 2},
                          {u"The", 9},   {u"Файл", 3},   {u"Файла", 3}, {u"Файлов", 5}};
  const TWordFamilies forms = GroupWords(words, {.Forms = true, .Case = true});
  EXPECT_EQ(forms.Words, (TWordCounts{{u"cat", 5}, {u"the", 11}, {u"файл", 11}}));
  ASSERT_EQ(forms.Shown.size(), 3u);
  EXPECT_EQ(forms.Shown[0], u"Cats");
  EXPECT_EQ(forms.Shown[1], u"The");
  EXPECT_EQ(forms.Shown[2], u"Файлов");
  ASSERT_EQ(forms.FormCount(2), 3u);
  // Most used first; equal counts in word order.
  EXPECT_EQ(TWordCounts(forms.Forms.begin() + forms.FormStart[2], forms.Forms.end()),
            (TWordCounts{{u"Файлов", 5}, {u"Файл", 3}, {u"Файла", 3}}));
  EXPECT_EQ(forms.ShownOf(u"файл"), u"Файлов");
  EXPECT_EQ(forms.ShownOf(u"nothing"), u"nothing");

  const TWordFamilies cased = GroupWords(words, {.Forms = false, .Case = true});
  EXPECT_EQ(cased.Words, (TWordCounts{{u"cat", 1}, {u"cats", 4}, {u"the", 11}, {u"файл", 3}, {u"файла", 3}, {u"файлов", 5}}));
  const TWordFamilies none = GroupWords(words, {});
  EXPECT_EQ(none.Words.size(), 7u) << "no grouping: every word with a count is its own family";
}

// Families built from each word's own key, the plain way: what grouping must give however the
// process grouped lists before.
struct PlainFamily {
  int32_t Sum = 0;
  TWordCounts Forms;
};
std::map<std::u16string, PlainFamily> PlainFamilies(const TWordCounts& words, TWordGrouping grouping, const std::string& language) {
  TFamilyKeys keys(grouping, language);
  std::map<std::u16string, PlainFamily> families;
  for (const auto& [word, count] : words) {
    if (count <= 0) continue;
    PlainFamily& family = families[keys.KeyOf(word)];
    family.Sum += count;
    family.Forms.emplace_back(word, count);
  }
  for (auto& [key, family] : families)
    std::sort(family.Forms.begin(), family.Forms.end(),
              [](const auto& a, const auto& b) { return a.second != b.second ? a.second > b.second : a.first < b.first; });
  return families;
}

void ExpectFamiliesAre(const TWordFamilies& families, const TWordCounts& words, TWordGrouping grouping,
                       const std::string& language, const std::string& label) {
  const auto expected = PlainFamilies(words, grouping, language);
  EXPECT_EQ(FamilyCountsOf(words, grouping, language).Words, families.Words) << label;
  ASSERT_EQ(families.Words.size(), expected.size()) << label;
  size_t family = 0;
  for (const auto& [key, plain] : expected) {
    EXPECT_EQ(families.Words[family], (std::pair<std::u16string_view, int32_t>{key, plain.Sum})) << label;
    EXPECT_EQ(TWordCounts(families.FormsOf(family).begin(), families.FormsOf(family).end()), plain.Forms) << label;
    EXPECT_EQ(families.Shown[family], plain.Forms.front().first) << label;
    ++family;
  }
}

void ExpectPlainFamilies(const TWordCounts& words, TWordGrouping grouping, const std::string& language, const std::string& label) {
  ExpectFamiliesAre(GroupWords(words, grouping, language), words, grouping, language, label);
}

// Lists grouped one after another, as the windows do: the same words again, more words around
// and between them, new counts, a list out of word order, another grouping and another language
// in between; each result is what the words' own keys give.
TEST(GroupWords, AListGroupsAlikeWhateverWasGroupedBefore) {
  const TWordCounts first{{u"Cat", 1}, {u"Cats", 4}, {u"THE", 2}, {u"The", 9}, {u"Файла", 3}};
  const TWordCounts more{{u"Ant", 1},  {u"Cat", 2},   {u"Cats", 4},  {u"Connected", 3}, {u"THE", 0},  {u"The", 1},
                         {u"the", 7},  {u"Файл", 3},  {u"Файла", 3}, {u"Файлов", -1},   {u"Яма", 1}};
  const TWordCounts recounted{{u"Cat", 5}, {u"Cats", 5}, {u"THE", 2}, {u"The", 2}, {u"Файла", 0}};
  const TWordCounts unordered(more.rbegin(), more.rend());
  const struct {
    const TWordCounts* Words;
    TWordGrouping Grouping;
    std::string Language;
  } steps[] = {
      {&first, {.Forms = true, .Case = true}, "english"},  {&more, {.Forms = true, .Case = true}, "english"},
      {&first, {.Forms = true, .Case = true}, "english"},  {&recounted, {.Forms = true, .Case = true}, "english"},
      {&unordered, {.Forms = true, .Case = true}, "english"}, {&more, {.Case = true}, "english"},
      {&more, {.Forms = true}, "english"},                 {&more, {.Forms = true, .Case = true}, "german"},
      {&first, {.Forms = true, .Case = true}, "english"},
  };
  for (size_t step = 0; step < std::size(steps); ++step) {
    const auto& [words, grouping, language] = steps[step];
    ExpectPlainFamilies(*words, grouping, language, "step " + std::to_string(step));
  }
}

// Long lists take other roads through the book: words many places apart in it, a list looked up
// again, many words out of their keys' order (case shapes) or few (one shape, stems).
TEST(GroupWords, LongListsGroupAlike) {
  const std::u16string stems[] = {u"connect", u"walk", u"файл", u"дом", u"house", u"τρέχ"};
  const std::u16string endings[] = {u"", u"s", u"ed", u"ing", u"а", u"ов", u"ει"};
  std::vector<std::u16string> texts;
  for (int variant = 0; variant < 400; ++variant)
    for (const auto& stem : stems)
      for (const auto& ending : endings) {
        std::u16string word = stem + ending + std::u16string(1, static_cast<char16_t>(u'a' + variant % 26)) +
                              std::u16string(1, static_cast<char16_t>(u'a' + variant / 26));
        // Capitals of the Latin and Cyrillic letters used here.
        auto upper = [](char16_t unit) {
          const bool lowerLetter = (unit >= u'a' && unit <= u'z') || (unit >= u'а' && unit <= u'я');
          return lowerLetter ? static_cast<char16_t>(unit - 0x20) : unit;
        };
        if (variant % 3 == 1) word[0] = upper(word[0]);
        if (variant % 7 == 2) std::transform(word.begin(), word.end(), word.begin(), upper);
        texts.push_back(std::move(word));
      }
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  TWordCounts all, lower, everyThird;
  for (size_t i = 0; i < texts.size(); ++i) {
    all.emplace_back(texts[i], static_cast<int32_t>(1 + i % 5));
    if (texts[i][0] >= u'a') lower.push_back(all.back());
    if (i % 3 == 0) everyThird.push_back(all.back());
  }
  for (const TWordCounts* words : {&all, &everyThird, &everyThird, &lower, &all})
    for (const TWordGrouping grouping : {TWordGrouping{.Forms = true, .Case = true}, TWordGrouping{.Forms = true}})
      ExpectPlainFamilies(*words, grouping, "english", std::to_string(words->size()) + " words");
}

// A result stays whole while the book that grouped it takes many new words and starts afresh for
// another grouping (its keys are the book's text), and when the vector of its list is moved (its
// forms are indices into the list).
TEST(GroupWords, AResultOutlivesTheBooksChangesAndMovesOfItsList) {
  const TWordGrouping forms{.Forms = true, .Case = true};
  TWordCounts first{{u"Cat", 1}, {u"Cats", 4}, {u"The", 9}, {u"Файла", 3}, {u"Файлов", 5}};
  const TWordFamilies held = GroupWords(first, forms);
  const TWordCounts moved = std::move(first);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 50000; ++i) texts.push_back(Utf8ToUtf16OrEmpty("Walked" + std::to_string(i)));
  std::sort(texts.begin(), texts.end());
  TWordCounts many;
  for (const std::u16string& text : texts) many.emplace_back(text, 2);
  for (const TWordGrouping grouping : {forms, TWordGrouping{.Case = true}, forms})
    EXPECT_EQ(GroupWords(many, grouping).Words.size(), many.size());
  ExpectFamiliesAre(held, moved, forms, "english", "held");
}

// Grouping must not change what the richness figures count beyond merging: N stays, V falls.
TEST(GroupedInsights, FamiliesMeetAcrossAccountAndTotalByTheirKey) {
  const TWordCounts account{{u"Файл", 20}, {u"Файла", 10}, {u"Файлов", 10}, {u"Чай", 2}};
  const TWordCounts total{{u"Дом", 200}, {u"Дома", 200}, {u"Файл", 22}, {u"Файла", 11}, {u"Файлов", 11}, {u"Файлы", 1},
                          {u"Чай", 300}};
  const auto shown = ShownInsightsOf(account, &total, {.Grouping = {.Forms = true, .Case = true}});
  EXPECT_EQ(shown->Insights.Account.Words, 42);
  EXPECT_EQ(shown->Insights.Account.Distinct, 2);
  EXPECT_EQ(shown->Insights.Total.Distinct, 3);
  ASSERT_FALSE(shown->Insights.KeyWords.empty());
  EXPECT_EQ(shown->Insights.KeyWords[0].Word, u"Файл") << "named by the account's most used form";
  EXPECT_EQ(shown->Insights.KeyWords[0].AccountCount, 40);
  EXPECT_EQ(shown->Insights.KeyWords[0].ReferenceCount, 5);
  EXPECT_EQ(shown->Insights.TopWords.front(), (std::pair<std::u16string_view, int32_t>{u"Файл", 40}));
}

// The total's families are taken again only under the same stamp and grouping, and only while a
// result holds them; otherwise the total given is grouped anew.
TEST(GroupedInsights, TheTotalsFamiliesKeptUnderItsStampOnly) {
  const TWordCounts account{{u"Файл", 20}, {u"Файла", 10}};
  const TWordCounts total{{u"Файл", 30}, {u"Файла", 11}, {u"Файлы", 5}};
  const TWordCounts grown{{u"Файл", 40}, {u"Файла", 11}, {u"Файлы", 5}, {u"Файлов", 1}};
  const TWordGrouping forms{.Forms = true, .Case = true};
  const uint64_t stamp = 1'000'001;
  const auto first = ShownInsightsOf(account, &total, {.Grouping = forms, .TotalStamp = stamp});
  const auto again = ShownInsightsOf(account, &total, {.Grouping = forms, .TotalStamp = stamp});
  EXPECT_EQ(again->Total.Families, first->Total.Families);
  EXPECT_EQ(ShownInsightsOf(account, &grown, {.Grouping = forms, .TotalStamp = stamp + 1})->Insights.Total.Words, 57);
  EXPECT_EQ(ShownInsightsOf(account, &grown, {.Grouping = {.Case = true}, .TotalStamp = stamp + 1})->Total.List().size(), 4u);
  EXPECT_EQ(ShownInsightsOf(account, &grown, {.Grouping = forms})->Insights.Total.Words, 57);
}

// An account's families (their forms named by the list's entries) are taken again only for the
// very list they were grouped from, under the same stamp and grouping.
TEST(GroupedInsights, AnAccountsFamiliesKeptForTheSameListUnderItsStampOnly) {
  const TWordCounts words{{u"Файл", 20}, {u"Файла", 10}, {u"Чай", 3}};
  const TWordCounts copy = words;
  const TWordGrouping forms{.Forms = true, .Case = true};
  const uint64_t stamp = 2'000'001;
  const TShownWords first = ShownWordsOf(words, {.Grouping = forms, .AccountStamp = stamp});
  EXPECT_EQ(ShownWordsOf(words, {.Grouping = forms, .AccountStamp = stamp}).Families, first.Families);
  EXPECT_EQ(ShownInsightsOf(words, &copy, {.Grouping = forms, .AccountStamp = stamp})->Account.Families, first.Families)
      << "the insights take them too";
  const struct {
    const TWordCounts* Words;
    TWordGrouping Grouping;
    uint64_t Stamp;
  } others[] = {{&copy, forms, stamp}, {&words, forms, stamp + 1}, {&words, {.Case = true}, stamp}, {&words, forms, 0}};
  for (const auto& [list, grouping, otherStamp] : others) {
    const TShownWords other = ShownWordsOf(*list, {.Grouping = grouping, .AccountStamp = otherStamp});
    EXPECT_NE(other.Families, first.Families) << otherStamp;
    EXPECT_EQ(other.Families->Shown[0], u"Файл");
  }
}

TEST(GroupingText, ReadsAndWritesTheHeadlessForm) {
  EXPECT_EQ(GroupingFromText(u"forms"), (TWordGrouping{.Forms = true}));
  EXPECT_EQ(GroupingFromText(u"case,forms"), (TWordGrouping{.Forms = true, .Case = true}));
  EXPECT_EQ(GroupingFromText(u""), TWordGrouping{});
  EXPECT_THROW(GroupingFromText(u"forms,stems"), std::runtime_error);
  EXPECT_EQ(GroupingText({.Forms = true, .Case = true}), u"forms,case");
}

}  // namespace
}  // namespace lexovar
