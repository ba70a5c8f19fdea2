// The measures of the insights core on small lists whose figures are worked out by hand below.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "plugin/insights/common_words.h"
#include "plugin/insights/grouped_insights.h"
#include "plugin/insights/insights.h"
#include "plugin/insights/insights_lines.h"
#include "plugin/insights/richness_measures.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

constexpr double Close = 1e-9;

TEST(Richness, FiguresOfASmallAccount) {
  // Counts 3, 2, 1, 1: N = 7, V = 4, V1 = 2 (share 0.5).
  // TTR = 4/7 = 0.571428571; Guiraud = 4/sqrt(7) = 1.511857892; Herdan = ln 4 / ln 7 = 0.712414374.
  // Yule: sum of i^2 * V_i = 1*2 + 4*1 + 9*1 = 15, K = 10^4 * (15 - 7) / 49 = 1632.653061.
  // Honore: 100 * ln 7 / (1 - 0.5) = 389.182029811.
  const TRichness r = RichnessOf(TWordCounts{{u"A", 3}, {u"B", 2}, {u"C", 1}, {u"D", 1}});
  EXPECT_EQ(r.Words, 7);
  EXPECT_EQ(r.Distinct, 4);
  EXPECT_EQ(r.Once, 2);
  EXPECT_NEAR(*r.OnceShare, 0.5, Close);
  EXPECT_NEAR(*r.TypeTokenRatio, 0.571428571428571, Close);
  EXPECT_NEAR(*r.Guiraud, 1.511857892036909, Close);
  EXPECT_NEAR(*r.Herdan, 0.712414374216044, Close);
  EXPECT_NEAR(*r.Yule, 1632.653061224490, 1e-6);
  EXPECT_NEAR(*r.Honore, 389.182029811063, 1e-6);
  EXPECT_TRUE(r.TooFewWords());
}

TEST(Richness, EveryWordOnceLeavesHonoreUndefinedAndYuleZero) {
  // V1 = V = N = 3: Honore divides by 1 - 1 = 0; Yule's sum equals N, so K = 0.
  const TRichness r = RichnessOf(TWordCounts{{u"X", 1}, {u"Y", 1}, {u"Z", 1}});
  EXPECT_FALSE(r.Honore.has_value());
  EXPECT_NEAR(*r.Yule, 0.0, Close);
  EXPECT_NEAR(*r.TypeTokenRatio, 1.0, Close);
}

TEST(Richness, OneWordRepeatedGivesTheKnownYule) {
  // One word ten times: sum = 100, K = 10^4 * (100 - 10) / 100 = 9000; V1 = 0, Honore = 100 ln 10.
  const TRichness r = RichnessOf(TWordCounts{{u"Yes", 10}});
  EXPECT_NEAR(*r.Yule, 9000.0, Close);
  EXPECT_NEAR(*r.Herdan, 0.0, Close);
  EXPECT_NEAR(*r.Honore, 100 * std::log(10.0), Close);
}

TEST(Richness, UndefinedFiguresAndTheFewWordsMark) {
  // No words: nothing is defined. One word once: ln N = 0, so Herdan is undefined.
  // Negative counts (a damaged store) are no words.
  const TRichness none = RichnessOf(TWordCounts{{u"Bad", -4}});
  EXPECT_EQ(none.Words, 0);
  EXPECT_FALSE(none.TypeTokenRatio || none.Guiraud || none.Herdan || none.Yule || none.Honore || none.OnceShare);
  EXPECT_FALSE(RichnessOf(TWordCounts{{u"One", 1}}).Herdan.has_value());
  EXPECT_TRUE(RichnessOf(TWordCounts{{u"A", 999}}).TooFewWords());
  EXPECT_FALSE(RichnessOf(TWordCounts{{u"A", 600}, {u"B", 400}}).TooFewWords());
  // Counts past 2^16 are tallied apart from the small ones and still in order.
  const TRichness large = RichnessOf(TWordCounts{{u"A", 100000}, {u"B", 70000}, {u"C", 5}});
  EXPECT_EQ(large.Words, 170005);
  EXPECT_EQ(large.Distinct, 3);
}

TEST(Richness, HddMaasAndTheTotalAtTheAccountsLength) {
  // Maas for counts 3, 2, 1, 1: (ln 7 - ln 4) / (ln 7)^2 = 0.147789776.
  EXPECT_NEAR(*RichnessOf(TWordCounts{{u"A", 3}, {u"B", 2}, {u"C", 1}, {u"D", 1}}).Maas, 0.147789776379742, Close);
  EXPECT_FALSE(Maas(1, 1).has_value());
  // 42 words exactly: the sample is the whole text, HD-D = V / 42 (21 words used twice: 0.5).
  TWordCounts twice;
  const std::u16string letters = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  for (size_t i = 0; i < 21; ++i) twice.emplace_back(std::u16string_view(letters).substr(i, 1), 2);
  EXPECT_NEAR(*RichnessOf(twice).Hdd, 0.5, Close);
  // 43 words, one used twice and 41 once: a sample of 42 leaves out one word. The twice-used word
  // is always in; each other is in with 1 - C(42, 42) / C(43, 42) = 42/43.
  // HD-D = (41 * 42/43 + 1) / 42 = 0.977297896.
  TWordCounts once{{u"A", 2}};
  for (size_t i = 1; i < 42; ++i) once.emplace_back(std::u16string_view(letters).substr(i, 1), 1);
  EXPECT_NEAR(*RichnessOf(once).Hdd, 0.977297895902547, Close);
  once.pop_back();
  once.pop_back();
  EXPECT_FALSE(RichnessOf(once).Hdd.has_value()) << "41 words: fewer than the sample";
  // A, B, C, D used 2, 1, 1 times of 4: in a sample of 2, A turns up with 1 - C(2,2)/C(4,2) = 5/6,
  // B and C with 1 - C(3,2)/C(4,2) = 1/2 each: 11/6 distinct words expected, TTR 11/12.
  const auto atTwo = RichnessAtLength(SpectrumOf(TWordCounts{{u"A", 2}, {u"B", 1}, {u"C", 1}}), 2);
  ASSERT_TRUE(atTwo);
  EXPECT_NEAR(atTwo->Distinct, 11.0 / 6, Close);
  EXPECT_NEAR(*atTwo->TypeTokenRatio, 11.0 / 12, Close);
  EXPECT_NEAR(*atTwo->Guiraud, 11.0 / 6 / std::sqrt(2.0), Close);
  EXPECT_FALSE(RichnessAtLength(SpectrumOf(TWordCounts{{u"A", 2}}), 3));
}

TEST(KeyWords, ThresholdIsBonferroniCorrectedChiSquare) {
  // Chi-square with one degree of freedom: 3.841 at p = 0.05, 7.879 at 0.005 (ten words tested).
  EXPECT_NEAR(KeyWordThresholdFor(1), 3.841458820694124, 1e-9);
  EXPECT_NEAR(KeyWordThresholdFor(10), 7.879438576622417, 1e-9);
  EXPECT_NEAR(KeyWordThresholdFor(0), KeyWordThresholdFor(1), 1e-12);
  // A million words: p = 5e-8, the genome-wide z of 5.4513, squared.
  EXPECT_NEAR(KeyWordThresholdFor(1000000), 5.451310 * 5.451310, 1e-4);
}

// The account writes 20 words: Cat 8, Hedgehog 2, The 10. The total (100 words) holds Cat 10,
// Dog 10, Hedgehog 2, The 78, so the reference (total minus account) is Cat 2, Dog 10,
// Hedgehog 0, The 68 in d = 80 words. Three words tested: G2 must reach 5.73 (p = 0.05 / 3).
//  Cat: a = 8, b = 2; E1 = 20*10/100 = 2, E2 = 80*10/100 = 8;
//       G2 = 2 * (8 ln 4 + 2 ln 0.25) = 12 ln 4 = 16.635532333; log ratio log2(0.4 / 0.025) = 4;
//       rates 4000 and 250 per 10,000.
//  Hedgehog: a = 2, b = 0; E1 = 0.4; G2 = 2 * 2 ln 5 = 6.437751650; only here.
//  The: 10/20 = 0.5 < 68/80 = 0.85, used less than expected: left out. Dog: not the account's.
const TWordCounts KeyAccount{{u"Cat", 8}, {u"Hedgehog", 2}, {u"The", 10}};
const TWordCounts KeyTotal{{u"Cat", 10}, {u"Dog", 10}, {u"Hedgehog", 2}, {u"The", 78}};

TEST(KeyWords, OnlyHereFirstThenByLogRatioWithRates) {
  const std::vector<TKeyWord> key = KeyWordsOf(KeyAccount, KeyTotal);
  ASSERT_EQ(key.size(), 2u);
  EXPECT_EQ(key[0].Word, u"Hedgehog");
  EXPECT_TRUE(key[0].OnlyHere);
  EXPECT_NEAR(key[0].G2, 6.437751649736401, 1e-9);
  EXPECT_NEAR(key[0].AccountRate, 1000, 1e-9);
  EXPECT_EQ(key[0].ReferenceRate, 0);
  EXPECT_EQ(key[1].Word, u"Cat");
  EXPECT_FALSE(key[1].OnlyHere);
  EXPECT_EQ(key[1].AccountCount, 8);
  EXPECT_EQ(key[1].ReferenceCount, 2);
  EXPECT_NEAR(key[1].G2, 16.635532333438686, 1e-9);
  EXPECT_NEAR(key[1].LogRatio, 4.0, 1e-12);
  EXPECT_NEAR(key[1].AccountRate, 4000, 1e-9);
  EXPECT_NEAR(key[1].ReferenceRate, 250, 1e-9);
  // The total's counts looked up word by word, with its size, give the same key words.
  const std::vector<TKeyWord> looked = KeyWordsOf(KeyAccount, std::vector<int32_t>{10, 2, 78}, 100);
  ASSERT_EQ(looked.size(), 2u);
  EXPECT_EQ(looked[1].G2, key[1].G2);
  EXPECT_EQ(looked[0].Word, key[0].Word);
}

// Function words that both sides use a lot are not key, however large their counts: the account
// (1000 words) uses The 62, And 40, Of 30 times, the reference (100,000 words) 6000, 3500 and 3000
// times. Garden (30 against 100) has the highest G2 (138.5), Hedgehog (12 against 1) the higher
// ratio (log2 1200 = 10.2), Quill is only here (3 uses: G2 = 6 ln 101 = 27.7). Mole (2 against
// 30, ratio 6.7) has G2 4.1, below the 7.47 that eight words tested ask for.
TEST(KeyWords, EffectSizeOrderAndFunctionWordsLeftOut) {
  const TWordCounts account{{u"And", 40},      {u"Garden", 30}, {u"Hedgehog", 12}, {u"Mole", 2},
                            {u"Of", 30},       {u"Quill", 3},   {u"The", 62},      {u"Zzz", 821}};
  const TWordCounts total{{u"And", 3540},      {u"Garden", 130}, {u"Hedgehog", 13}, {u"Mole", 32},
                          {u"Of", 3030},       {u"Quill", 3},    {u"The", 6062},    {u"Zzz", 88190}};
  const std::vector<TKeyWord> key = KeyWordsOf(account, total);
  ASSERT_EQ(key.size(), 3u);
  EXPECT_EQ(key[0].Word, u"Quill");
  EXPECT_NEAR(key[0].G2, 6 * std::log(101.0), 1e-9);
  EXPECT_EQ(key[1].Word, u"Hedgehog");
  EXPECT_NEAR(key[1].LogRatio, std::log2(1200.0), 1e-9);
  EXPECT_EQ(key[2].Word, u"Garden");
  EXPECT_GT(key[2].G2, key[1].G2) << "G2 alone would have put Garden first";
}

TEST(KeyWords, LimitTiesAndNoReference) {
  // Cut to one: the best stays.
  ASSERT_EQ(KeyWordsOf(KeyAccount, KeyTotal, 1).size(), 1u);
  EXPECT_EQ(KeyWordsOf(KeyAccount, KeyTotal, 1)[0].Word, u"Hedgehog");
  // Equal scores come in word order, whatever the order of discovery.
  const TWordCounts twins{{u"Ant", 3}, {u"Bee", 3}};
  const TWordCounts twinsTotal{{u"Ant", 3}, {u"Bee", 3}, {u"Cow", 50}};
  const auto tied = KeyWordsOf(twins, twinsTotal, 1);
  ASSERT_EQ(tied.size(), 1u);
  EXPECT_EQ(tied[0].Word, u"Ant");
  // The total itself, or an account that is all of the total, has no reference to differ from.
  EXPECT_TRUE(KeyWordsOf(KeyTotal, KeyTotal).empty());
  // A total that holds less than the account (a damaged store) gives a reference count of 0.
  const auto damaged = KeyWordsOf(TWordCounts{{u"Cat", 8}}, TWordCounts{{u"Cat", 5}, {u"Dog", 50}});
  ASSERT_EQ(damaged.size(), 1u);
  EXPECT_EQ(damaged[0].ReferenceCount, 0);
  EXPECT_TRUE(damaged[0].OnlyHere);
}

// Two people side by side: each one's key words against the other's words, not against the rest.
TEST(KeyWords, TwoPeopleAgainstEachOther) {
  const TWordCounts anna{{u"Cat", 30}, {u"Tea", 10}, {u"The", 50}};
  const TWordCounts boris{{u"Dog", 30}, {u"Tea", 40}, {u"The", 50}};
  const auto shown = ShownComparisonOf(anna, boris, {});
  const TShownKeyWords& annaKey = shown->FirstKeyWords;
  ASSERT_EQ(annaKey.KeyWords.size(), 1u);
  EXPECT_EQ(annaKey.KeyWords[0].Word, u"Cat");
  EXPECT_TRUE(annaKey.KeyWords[0].OnlyHere);
  // Cat: a = 30, b = 0, c = 90, d = 120: G2 = 2 * 30 ln(210 / 90).
  EXPECT_NEAR(annaKey.KeyWords[0].G2, 60 * std::log(210.0 / 90), 1e-9);
  EXPECT_NEAR(annaKey.Cutoff, KeyWordThresholdFor(3), 1e-12);
  const TShownKeyWords& borisKey = shown->SecondKeyWords;
  ASSERT_EQ(borisKey.KeyWords.size(), 2u);
  EXPECT_EQ(borisKey.KeyWords[0].Word, u"Dog");
  EXPECT_EQ(borisKey.KeyWords[1].Word, u"Tea");
  EXPECT_EQ(borisKey.KeyWords[1].ReferenceCount, 10);
}

// "Hide common words" takes words out of the lists shown, never out of the figures.
TEST(GroupedInsights, HidingCommonWordsLeavesTheFiguresAlone) {
  const TCommonWords common = TCommonWords::FromUtf8("[English]\nthe\ncat\n");
  const auto plain = ShownInsightsOf(KeyAccount, &KeyTotal, {});
  const auto hidden = ShownInsightsOf(KeyAccount, &KeyTotal, {.Hidden = &common});
  EXPECT_EQ(hidden->Insights.Account.Words, plain->Insights.Account.Words);
  EXPECT_EQ(hidden->Insights.Account.Yule, plain->Insights.Account.Yule);
  EXPECT_EQ(hidden->Insights.Account.Guiraud, plain->Insights.Account.Guiraud);
  EXPECT_EQ(hidden->Insights.Total.Yule, plain->Insights.Total.Yule);
  EXPECT_EQ(hidden->Insights.KeyWordCutoff, plain->Insights.KeyWordCutoff);
  ASSERT_EQ(hidden->Insights.KeyWords.size(), 1u);
  EXPECT_EQ(hidden->Insights.KeyWords[0].Word, u"Hedgehog");
  EXPECT_EQ(hidden->Insights.KeyWords[0].G2, plain->Insights.KeyWords[0].G2);
  EXPECT_EQ(hidden->Insights.TopWords, (TWordCounts{{u"Hedgehog", 2}}));
  // The total itself, hidden words and all.
  const auto total = ShownInsightsOf(KeyTotal, nullptr, {.Hidden = &common});
  EXPECT_EQ(total->Insights.Account.Words, 100);
  EXPECT_EQ(total->Insights.TopWords.front().first, u"Dog");
}

TEST(Zipf, ExactPowerLawGivesExponentOne) {
  // Counts 12, 6, 4, 3 are 12 / rank: ln count = ln 12 - 1 * ln rank exactly; the two words used
  // once are left out of the fit but stay on the curve as ranks 5 to 6.
  const TWordCounts words{{u"A", 12}, {u"B", 6}, {u"C", 4}, {u"D", 3}, {u"E", 1}, {u"F", 1}};
  const TFrequencySpectrum spectrum = SpectrumOf(words);
  const auto fit = FitZipf(spectrum);
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->Exponent, 1.0, 1e-12);
  EXPECT_NEAR(fit->Intercept, std::log(12.0), 1e-12);
  EXPECT_EQ(fit->Ranks, 4);
  const auto steps = RankStepsOf(spectrum);
  ASSERT_EQ(steps.size(), 5u);
  EXPECT_EQ(steps[0].Count, 12);
  EXPECT_EQ(steps[4].FirstRank, 5);
  EXPECT_EQ(steps[4].LastRank, 6);
  EXPECT_EQ(steps[4].Count, 1);
  // One rank with a count of 2 or more is no line.
  EXPECT_FALSE(FitZipf(SpectrumOf(TWordCounts{{u"A", 5}, {u"B", 1}})));
}

TEST(Zipf, LongRunsOfEqualCountFitAsRankByRank) {
  // Runs of hundreds of ranks with one count take closed forms; the fit must be the one a rank
  // by rank least-squares sum gives.
  std::vector<std::u16string> names;
  std::vector<int32_t> counts{900, 400};
  for (int i = 0; i < 300; ++i) counts.push_back(7);
  for (int i = 0; i < 2000; ++i) counts.push_back(2);
  for (size_t i = 0; i < counts.size(); ++i) names.push_back(u"W" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + std::u16string(i / 26 + 1, u'x'));
  TWordCounts words;
  for (size_t i = 0; i < counts.size(); ++i) words.emplace_back(names[i], counts[i]);
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (size_t rank = 1; rank <= counts.size(); ++rank) {
    const double x = std::log(static_cast<double>(rank)), y = std::log(static_cast<double>(counts[rank - 1]));
    n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
  }
  const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  const auto fit = FitZipf(SpectrumOf(words));
  ASSERT_TRUE(fit);
  EXPECT_NEAR(fit->Exponent, -slope, 1e-9);
  EXPECT_NEAR(fit->Intercept, (sy - slope * sx) / n, 1e-9);
}

TEST(TopWords, MostUsedFirstEqualCountsInWordOrder) {
  const TWordCounts words{{u"A", 2}, {u"B", 9}, {u"C", 2}, {u"D", 5}, {u"E", 2}, {u"F", -1}};
  EXPECT_EQ(TopWordsOf(words, 4), (TWordCounts{{u"B", 9}, {u"D", 5}, {u"A", 2}, {u"C", 2}}));
  EXPECT_EQ(TopWordsOf(words, 100).size(), 5u);
}

TEST(InsightsOf, TheTotalBesideItselfHasNoKeyWords) {
  const TInsights total = InsightsOf(KeyTotal, KeyTotal);
  EXPECT_EQ(total.Account.Words, 100);
  EXPECT_EQ(total.Total.Words, 100);
  EXPECT_TRUE(total.KeyWords.empty());
  const TInsights account = InsightsOf(KeyAccount, KeyTotal);
  EXPECT_EQ(account.Account.Words, 20);
  EXPECT_EQ(account.Total.Words, 100);
  EXPECT_EQ(account.KeyWords.size(), 2u);
  EXPECT_EQ(account.TopWords.front().first, u"The");
  // The total's length-bound figures at the account's 20 words, for a fair comparison.
  ASSERT_TRUE(account.TotalAtAccountLength);
  EXPECT_EQ(account.TotalAtAccountLength->Words, 20);
  EXPECT_LT(*account.TotalAtAccountLength->TypeTokenRatio, 1.0);
  EXPECT_GT(*account.TotalAtAccountLength->TypeTokenRatio, *total.Account.TypeTokenRatio);
  EXPECT_FALSE(total.TotalAtAccountLength);
}

TEST(WordSnapshot, OwnsItsWordsAfterTheSourceIsGone) {
  TWordSnapshot snapshot;
  {
    const std::u16string a = u"Hedgehog", b = u"Yak";
    snapshot = SnapshotOf(TWordCounts{{a, 2}, {b, 5}});
  }
  const TWordSnapshot moved = std::move(snapshot);
  EXPECT_EQ(moved.Words, (TWordCounts{{u"Hedgehog", 2}, {u"Yak", 5}}));
}

TEST(InsightsLines, NamesValuesAndKeyWordsInOrder) {
  // The account of the key-word fixture: N = 20, V = 3, V1 = 0; Honore = 100 ln 20 = 299.573227;
  // Yule: (64 + 4 + 100 - 20) * 10^4 / 400 = 3700; Guiraud 3 / sqrt 20; Herdan ln 3 / ln 20.
  const auto lines = InsightsLines(InsightsOf(KeyAccount, KeyTotal));
  const std::vector<std::u16string> expected{
      u"words\t20", u"distinct\t3", u"once\t0", u"ttr\t0.15", u"guiraud\t0.670820393", u"herdan\t0.366725791",
      u"yule\t3700", u"honore\t299.573227", u"hdd\t-", u"maas\t0.211392124",
      u"keyness\tHedgehog\t6.43775165\t-\t1000\t0", u"keyness\tCat\t16.6355323\t4\t4000\t250"};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(InsightsLines(InsightsOf(TWordCounts{{u"One", 1}}, TWordCounts{{u"One", 1}}))[5], u"herdan\t-");
}

TEST(CommonWords, SectionsCommentsAndCaseInsensitiveMatch) {
  const TCommonWords list = TCommonWords::FromUtf8("\xEF\xBB\xBF# ours\r\n[English]\nthe\n  And \n\n[Russian]\n\xD0\x98\n");
  EXPECT_EQ(list.Size(), 3u);
  for (std::u16string_view word : {u"The", u"THE", u"and", u"\u0438", u"\u0418"}) EXPECT_TRUE(list.Contains(word));
  for (std::u16string_view word : {u"Theory", u"[English]", u"# ours", u""}) EXPECT_FALSE(list.Contains(word));
  const TWordCounts words{{u"And", 4}, {u"Cat", 2}, {u"The", 9}, {u"Zebra", 1}};
  EXPECT_EQ(list.Without(words), (TWordCounts{{u"Cat", 2}, {u"Zebra", 1}}));
}

TEST(CommonWords, TheShippedListHoldsBothLanguages) {
  const TCommonWords list = TCommonWords::FromFile(LEXOVAR_PLUGIN_BUILD_DIR + std::string(CommonWordsFileName));
  EXPECT_GT(list.Size(), 400u);
  for (std::u16string_view word : {u"The", u"Would", u"\u042d\u0442\u043e" /* Это */}) EXPECT_TRUE(list.Contains(word));
  EXPECT_FALSE(list.Contains(u"Hedgehog"));
  EXPECT_THROW(TCommonWords::FromFile("/nonexistent/CommonWords.txt"), std::exception);
}

}  // namespace
}  // namespace lexovar
