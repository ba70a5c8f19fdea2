// What the counts of one account say beyond the counts themselves: how rich the vocabulary is,
// which words the account uses clearly more than the others, how closely the counts follow
// Zipf's law, and the most used words. Pure functions over word lists; no store, no Qt.
//
// Every function takes a TWordCounts: (word, count) pairs in ascending UTF-16 code-unit order
// of the words, as WordTable::InOrder() gives them. Counts of 0 or below (a damaged store may
// hold them) are treated as absent words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace lexovar {

using TWordCounts = std::vector<std::pair<std::u16string_view, int32_t>>;

// A word list that owns its words: a copy taken on the thread that owns the store, for computing
// elsewhere while the store goes on changing. Moving it keeps the views valid.
struct TWordSnapshot {
  std::unique_ptr<char16_t[]> Text;
  TWordCounts Words;  // views into Text, in the order of the list copied
};
TWordSnapshot SnapshotOf(const TWordCounts& words);

// How rich a vocabulary is. A figure that the counts leave undefined (no words, one word in all,
// every word used once for Honoré's R) is empty.
struct TRichness {
  int64_t Words = 0;     // N: the sum of the counts
  int64_t Distinct = 0;  // V: the words with a count
  int64_t Once = 0;      // V1: the words used exactly once
  std::optional<double> OnceShare;       // V1 / V
  std::optional<double> TypeTokenRatio;  // V / N
  std::optional<double> Guiraud;         // V / sqrt(N)
  std::optional<double> Herdan;          // ln V / ln N
  std::optional<double> Yule;            // 10^4 * (sum of i^2 * V_i - N) / N^2
  std::optional<double> Honore;          // 100 * ln N / (1 - V1 / V)
  std::optional<double> Hdd;             // HD-D: expected TTR of 42 words drawn (richness_measures.h)
  std::optional<double> Maas;            // Maas a^2 = (ln N - ln V) / (ln N)^2

  // Below this many words the figures say little about the writer.
  static constexpr int64_t FewWords = 1000;
  bool TooFewWords() const { return Words < FewWords; }
};

// A word the account uses more than the reference (everything else) would lead one to expect,
// by more than chance explains.
struct TKeyWord {
  std::u16string_view Word;
  int64_t AccountCount = 0;    // a
  int64_t ReferenceCount = 0;  // b
  double G2 = 0;               // Dunning's log-likelihood
  double LogRatio = 0;         // log2 of the ratio of the two rates; 0 when OnlyHere
  double AccountRate = 0;      // uses per 10,000 words of the account
  double ReferenceRate = 0;    // uses per 10,000 words of the reference
  bool OnlyHere = false;       // the reference never uses it: no ratio can be told
};

// The G2 that a word must reach: p < 0.05 for one word, Bonferroni-corrected for `testedWords`
// words tested at once (the chi-square quantile with one degree of freedom at 0.05 / tested).
double KeyWordThresholdFor(int64_t testedWords);
inline constexpr size_t KeyWordLimit = 50;
inline constexpr size_t TopWordLimit = 20;

// ln(count) = Intercept - Exponent * ln(rank), fitted by least squares over the ranks whose count
// is at least 2.
struct TZipfFit {
  double Exponent = 0;
  double Intercept = 0;
  int64_t Ranks = 0;
};

// One step of the rank-frequency curve: the words of ranks FirstRank..LastRank all have Count.
struct TRankStep {
  int64_t FirstRank = 0;
  int64_t LastRank = 0;
  int32_t Count = 0;
};

// How many words have each count, most used count first.
struct TFrequencySpectrum {
  std::vector<std::pair<int32_t, int64_t>> CountsAndWords;
};

TFrequencySpectrum SpectrumOf(const TWordCounts& words);
TRichness RichnessOf(const TFrequencySpectrum& spectrum);
TRichness RichnessOf(const TWordCounts& words);
// The ranks as steps of equal count, rank 1 the most used word.
std::vector<TRankStep> RankStepsOf(const TFrequencySpectrum& spectrum);
std::optional<TZipfFit> FitZipf(const TFrequencySpectrum& spectrum);

// Dunning's G2 of a word used a times in c words of the account and b times in d words of the
// reference; terms with a zero count are 0.
double LogLikelihood(int64_t a, int64_t b, int64_t c, int64_t d);
// The words that `account` uses more often than the reference, which is `total` minus `account`
// (both lists in word order), and whose G2 passes KeyWordThresholdFor(the account's distinct
// words); the words only here first, then the highest log ratio (ties: higher G2, then word
// order), at most `limit` of them.
std::vector<TKeyWord> KeyWordsOf(const TWordCounts& account, const TWordCounts& total, size_t limit = KeyWordLimit);
// The same with the total's count of each of the account's words at hand (inTotal[i] for
// account[i], looked up in the store) and the sum of the total's counts: many accounts against one
// large total then cost their own words each, not a pass over the total.
std::vector<TKeyWord> KeyWordsOf(const TWordCounts& account, const std::vector<int32_t>& inTotal, int64_t totalWords,
                                 size_t limit = KeyWordLimit);
// The key words of one account against another one (not against everything else): what sets
// `account` apart from `other`. Both lists in word order.
// `hidden` as for InsightsOf.
std::vector<TKeyWord> KeyWordsAgainst(const TWordCounts& account, const TWordCounts& other, size_t limit = KeyWordLimit,
                                      const std::vector<bool>* hidden = nullptr);

// The `limit` most used words, most used first, equal counts in word order.
TWordCounts TopWordsOf(const TWordCounts& words, size_t limit = TopWordLimit);

// Everything the insights window and the headless command show for one account.
struct TRichnessAtLength;
struct TInsights {
  TRichness Account;
  TRichness Total;
  // The total's length-bound figures at the account's length (empty for the total itself).
  std::shared_ptr<const TRichnessAtLength> TotalAtAccountLength;
  std::vector<TKeyWord> KeyWords;
  double KeyWordCutoff = 0;  // the G2 the key words passed
  std::optional<TZipfFit> Zipf;
  std::vector<TRankStep> RankSteps;
  TWordCounts TopWords;
};

// `total` is the `_total` account's list; when the account is `_total` itself pass the same list
// twice (it then has no key words). `hidden`, when given, has one flag per word of `account`: the
// words flagged are left out of the key words and top words, never out of the richness figures.
TInsights InsightsOf(const TWordCounts& account, const TWordCounts& total, const std::vector<bool>* hidden = nullptr);

}  // namespace lexovar
