// What the counts of one account say beyond the counts themselves.
#include "plugin/insights/insights.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <queue>
#include <tuple>

#include "plugin/insights/richness_measures.h"

namespace lexovar {

namespace {

// Most words of a store have small counts: those are tallied in an array, the rare large ones in
// a map.
constexpr int32_t DenseCounts = 1 << 16;

// Orders candidates best first: the higher score, then the earlier word.
template <typename Item, typename Score>
struct BetterFirst {
  Score score;
  bool operator()(const Item& a, const Item& b) const {
    const auto sa = score(a);
    const auto sb = score(b);
    return sa != sb ? sa > sb : a.first < b.first;
  }
};

// The best `limit` items of a sequence in one pass, best first.
template <typename Item, typename Better>
class BestOf {
 public:
  BestOf(size_t limit, Better better) : FLimit(limit), FHeap(better) {}
  void Offer(Item item) {
    if (FLimit == 0) return;
    if (FHeap.size() < FLimit) {
      FHeap.push(std::move(item));
    } else if (FHeap.value_compare()(item, FHeap.top())) {
      FHeap.pop();
      FHeap.push(std::move(item));
    }
  }
  std::vector<Item> Sorted() {
    std::vector<Item> items;
    items.reserve(FHeap.size());
    while (!FHeap.empty()) {
      items.push_back(FHeap.top());
      FHeap.pop();
    }
    std::reverse(items.begin(), items.end());
    return items;
  }

 private:
  // The heap's top is the worst kept item: the first to go when a better one comes.
  struct Heap : std::priority_queue<Item, std::vector<Item>, Better> {
    using std::priority_queue<Item, std::vector<Item>, Better>::priority_queue;
    Better value_compare() const { return this->comp; }
  };
  size_t FLimit;
  Heap FHeap;
};

int64_t WordsWritten(const TWordCounts& words) {
  int64_t sum = 0;
  for (const auto& [word, count] : words)
    if (count > 0) sum += count;
  return sum;
}

// How many words have each count, tallied one word at a time.
class SpectrumTally {
 public:
  SpectrumTally() : FDense(DenseCounts, 0) {}
  void Add(int32_t count) {
    if (count <= 0) return;
    FWords += count;
    if (count < DenseCounts)
      ++FDense[static_cast<size_t>(count)];
    else
      ++FLarge[count];
  }
  int64_t Words() const { return FWords; }
  TFrequencySpectrum Spectrum() const {
    TFrequencySpectrum spectrum;
    spectrum.CountsAndWords.assign(FLarge.begin(), FLarge.end());
    for (int32_t count = DenseCounts - 1; count > 0; --count)
      if (FDense[static_cast<size_t>(count)] != 0) spectrum.CountsAndWords.emplace_back(count, FDense[static_cast<size_t>(count)]);
    return spectrum;
  }

 private:
  std::vector<int64_t> FDense;
  std::map<int32_t, int64_t, std::greater<>> FLarge;
  int64_t FWords = 0;
};

// The order of two words as std::u16string_view::compare gives it, four units at a time first:
// neighbours in word order share long beginnings.
int CompareWords(std::u16string_view a, std::u16string_view b) {
  const size_t common = std::min(a.size(), b.size());
  size_t i = 0;
  for (; i + 4 <= common; i += 4) {
    uint64_t fromA, fromB;
    std::memcpy(&fromA, a.data() + i, sizeof fromA);
    std::memcpy(&fromB, b.data() + i, sizeof fromB);
    if (fromA != fromB) break;
  }
  for (; i < common; ++i)
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// The count in `total` of each word of `account` (0 where absent), by walking both lists in
// word order at once; `visit` sees every count of the total on the way.
template <typename Visit>
std::vector<int32_t> CountsInTotal(const TWordCounts& account, const TWordCounts& total, Visit&& visit) {
  std::vector<int32_t> counts(account.size(), 0);
  size_t next = 0;
  for (const auto& [word, count] : total) {
    visit(count);
    while (next < account.size()) {
      const int order = CompareWords(account[next].first, word);
      if (order > 0) break;
      if (order == 0) counts[next] = count;
      ++next;
    }
  }
  return counts;
}

// Sums of ln r and (ln r)^2 over the ranks first..last. Long runs of equal count (the rare words
// of a large account) take closed forms past their first ranks: ln Gamma for the first sum,
// Euler-Maclaurin for the second (from rank 64 on its next term is below 1e-10).
struct LogSums {
  double Ln = 0, LnSquared = 0;
};
LogSums LogSumsOfRanks(int64_t first, int64_t last) {
  constexpr int64_t ShortRun = 64;
  LogSums sums;
  const int64_t directLast = std::min(last, std::max(first, ShortRun) + ShortRun - 1);
  for (int64_t rank = first; rank <= directLast; ++rank) {
    const double x = std::log(static_cast<double>(rank));
    sums.Ln += x;
    sums.LnSquared += x * x;
  }
  if (directLast == last) return sums;
  const double a = static_cast<double>(directLast + 1), b = static_cast<double>(last);
  const double la = std::log(a), lb = std::log(b);
  auto integral = [](double x, double lx) { return x * (lx * lx - 2 * lx + 2); };
  sums.Ln += std::lgamma(b + 1) - std::lgamma(a);
  sums.LnSquared += integral(b, lb) - integral(a, la) + (la * la + lb * lb) / 2 + (2 * lb / b - 2 * la / a) / 12;
  return sums;
}

// x ln x, 0 for x = 0; small counts, which most words have, come from a table.
double XLogX(int64_t x) {
  constexpr int64_t Tabled = 4096;
  static const std::vector<double> table = [] {
    std::vector<double> values(Tabled, 0.0);
    for (int64_t i = 1; i < Tabled; ++i) values[static_cast<size_t>(i)] = static_cast<double>(i) * std::log(static_cast<double>(i));
    return values;
  }();
  if (x < Tabled) return table[static_cast<size_t>(x)];
  return static_cast<double>(x) * std::log(static_cast<double>(x));
}

// Dunning's G2 for the sizes c and d. With E1 = c(a+b)/(c+d) and E2 = d(a+b)/(c+d),
// a ln(a/E1) + b ln(b/E2) = a ln a + b ln b - (a+b) ln(a+b) + (a+b) ln(c+d) - a ln c - b ln d,
// so the logarithms of the sizes are taken once and those of the counts mostly looked up.
class KeynessSizes {
 public:
  KeynessSizes(int64_t c, int64_t d)
      : FLnC(std::log(static_cast<double>(c))), FLnD(std::log(static_cast<double>(d))),
        FLnAll(std::log(static_cast<double>(c + d))) {}
  double G2(int64_t a, int64_t b) const {
    const double sum = XLogX(a) + XLogX(b) - XLogX(a + b) + static_cast<double>(a + b) * FLnAll -
                       (a > 0 ? static_cast<double>(a) * FLnC : 0) - (b > 0 ? static_cast<double>(b) * FLnD : 0);
    return std::max(0.0, 2 * sum);
  }

 private:
  double FLnC, FLnD, FLnAll;
};

}  // namespace

TWordSnapshot SnapshotOf(const TWordCounts& words) {
  size_t units = 0;
  for (const auto& word : words) units += word.first.size();
  TWordSnapshot snapshot{std::make_unique<char16_t[]>(units), {}};
  snapshot.Words.reserve(words.size());
  char16_t* next = snapshot.Text.get();
  for (const auto& [word, count] : words) {
    std::copy(word.begin(), word.end(), next);
    snapshot.Words.emplace_back(std::u16string_view(next, word.size()), count);
    next += word.size();
  }
  return snapshot;
}

TFrequencySpectrum SpectrumOf(const TWordCounts& words) {
  SpectrumTally tally;
  for (const auto& word : words) tally.Add(word.second);
  return tally.Spectrum();
}

TRichness RichnessOf(const TFrequencySpectrum& spectrum) {
  TRichness r;
  double squares = 0;  // the sum of i^2 * V_i; may pass what 64 bits hold
  for (const auto& [count, words] : spectrum.CountsAndWords) {
    r.Words += count * words;
    r.Distinct += words;
    if (count == 1) r.Once = words;
    squares += static_cast<double>(count) * count * static_cast<double>(words);
  }
  if (r.Words == 0) return r;
  const double n = static_cast<double>(r.Words);
  const double v = static_cast<double>(r.Distinct);
  const double once = static_cast<double>(r.Once) / v;
  r.OnceShare = once;
  r.TypeTokenRatio = v / n;
  r.Guiraud = v / std::sqrt(n);
  if (r.Words > 1) r.Herdan = std::log(v) / std::log(n);
  r.Yule = 1e4 * (squares - n) / (n * n);
  if (r.Once < r.Distinct) r.Honore = 100 * std::log(n) / (1 - once);
  r.Hdd = HdD(spectrum);
  r.Maas = Maas(r.Words, r.Distinct);
  return r;
}

TRichness RichnessOf(const TWordCounts& words) {
  return RichnessOf(SpectrumOf(words));
}

std::vector<TRankStep> RankStepsOf(const TFrequencySpectrum& spectrum) {
  std::vector<TRankStep> steps;
  steps.reserve(spectrum.CountsAndWords.size());
  int64_t rank = 1;
  for (const auto& [count, words] : spectrum.CountsAndWords) {
    steps.push_back({rank, rank + words - 1, count});
    rank += words;
  }
  return steps;
}

std::optional<TZipfFit> FitZipf(const TFrequencySpectrum& spectrum) {
  double n = 0, sumX = 0, sumY = 0, sumXX = 0, sumXY = 0;
  for (const TRankStep& step : RankStepsOf(spectrum)) {
    if (step.Count < 2) break;
    const double y = std::log(static_cast<double>(step.Count));
    const double ranks = static_cast<double>(step.LastRank - step.FirstRank + 1);
    const LogSums x = LogSumsOfRanks(step.FirstRank, step.LastRank);
    n += ranks;
    sumX += x.Ln;
    sumY += ranks * y;
    sumXX += x.LnSquared;
    sumXY += x.Ln * y;
  }
  const double spread = n * sumXX - sumX * sumX;
  if (n < 2 || spread <= 0) return std::nullopt;
  const double slope = (n * sumXY - sumX * sumY) / spread;
  return TZipfFit{-slope, (sumY - slope * sumX) / n, static_cast<int64_t>(n)};
}

double LogLikelihood(int64_t a, int64_t b, int64_t c, int64_t d) {
  return KeynessSizes(c, d).G2(a, b);
}

double KeyWordThresholdFor(int64_t testedWords) {
  // The upper tail of chi-square with one degree of freedom at x is erfc(sqrt(x / 2)); it falls
  // with x, so halving on s = sqrt(x / 2) finds where it meets p.
  const double p = 0.05 / static_cast<double>(std::max<int64_t>(1, testedWords));
  double low = 0, high = 30;
  for (int step = 0; step < 200 && high - low > 1e-13; ++step) {
    const double middle = (low + high) / 2;
    (std::erfc(middle) > p ? low : high) = middle;
  }
  const double s = (low + high) / 2;
  return 2 * s * s;
}

namespace {

int64_t DistinctWords(const TWordCounts& words) {
  return std::count_if(words.begin(), words.end(), [](const auto& word) { return word.second > 0; });
}

// Best first: a word only here before any ratio, then the higher log ratio, then the higher G2.
using KeyWordCandidate = std::pair<std::u16string_view, TKeyWord>;
auto KeyWordScore = [](const KeyWordCandidate& candidate) {
  return std::tuple(candidate.second.OnlyHere, candidate.second.LogRatio, candidate.second.G2);
};

// The key words of `account` against a reference of `d` words that uses account[i]
// referenceCount(i, a) times, the account being `c` words long.
template <typename ReferenceCount>
std::vector<TKeyWord> ScoreKeyWords(const TWordCounts& account, ReferenceCount&& referenceCount, int64_t c, int64_t d,
                                    const std::vector<bool>* hidden, size_t limit, double* cutoff = nullptr) {
  const double threshold = KeyWordThresholdFor(DistinctWords(account));
  if (cutoff != nullptr) *cutoff = threshold;
  if (c <= 0 || d <= 0) return {};
  const KeynessSizes sizes(c, d);
  const double perC = 1e4 / static_cast<double>(c), perD = 1e4 / static_cast<double>(d);
  BestOf<KeyWordCandidate, BetterFirst<KeyWordCandidate, decltype(KeyWordScore)>> best(limit, {KeyWordScore});
  for (size_t i = 0; i < account.size(); ++i) {
    const auto [word, count] = account[i];
    if (count <= 0 || (hidden != nullptr && i < hidden->size() && (*hidden)[i])) continue;
    const int64_t a = count;
    const int64_t b = referenceCount(i, a);
    if (static_cast<long double>(a) * d <= static_cast<long double>(b) * c) continue;
    const double g2 = sizes.G2(a, b);
    if (g2 < threshold) continue;
    TKeyWord key{word, a, b, g2, 0, static_cast<double>(a) * perC, static_cast<double>(b) * perD, b == 0};
    if (b > 0) key.LogRatio = std::log2(key.AccountRate / key.ReferenceRate);
    best.Offer({word, key});
  }
  std::vector<TKeyWord> keyWords;
  for (KeyWordCandidate& candidate : best.Sorted()) keyWords.push_back(candidate.second);
  return keyWords;
}

// The reference is the total less the account; a total that holds less than the account (a
// damaged store) leaves the reference nothing.
auto TotalLessAccount(const std::vector<int32_t>& inTotal) {
  return [&inTotal](size_t i, int64_t a) { return std::max<int64_t>(0, int64_t{inTotal[i]} - a); };
}

using TopWordCandidate = std::pair<std::u16string_view, int32_t>;
auto TopWordScore = [](const TopWordCandidate& candidate) { return candidate.second; };
using TopWordsBest = BestOf<TopWordCandidate, BetterFirst<TopWordCandidate, decltype(TopWordScore)>>;

}  // namespace

std::vector<TKeyWord> KeyWordsOf(const TWordCounts& account, const TWordCounts& total, size_t limit) {
  return KeyWordsOf(account, CountsInTotal(account, total, [](int32_t) {}), WordsWritten(total), limit);
}

std::vector<TKeyWord> KeyWordsOf(const TWordCounts& account, const std::vector<int32_t>& inTotal, int64_t totalWords,
                                 size_t limit) {
  const int64_t c = WordsWritten(account);
  return ScoreKeyWords(account, TotalLessAccount(inTotal), c, totalWords - c, nullptr, limit);
}

std::vector<TKeyWord> KeyWordsAgainst(const TWordCounts& account, const TWordCounts& other, size_t limit,
                                      const std::vector<bool>* hidden) {
  int64_t d = 0;
  const std::vector<int32_t> inOther = CountsInTotal(account, other, [&d](int32_t count) { d += std::max(0, count); });
  const auto otherCount = [&inOther](size_t i, int64_t) { return std::max<int64_t>(0, inOther[i]); };
  return ScoreKeyWords(account, otherCount, WordsWritten(account), d, hidden, limit);
}

TWordCounts TopWordsOf(const TWordCounts& words, size_t limit) {
  TopWordsBest best(limit, {TopWordScore});
  for (const TopWordCandidate& word : words)
    if (word.second > 0) best.Offer(word);
  return best.Sorted();
}

// Three passes: the account (its spectrum and top words), the total (its spectrum and each of the
// account's words' count in it) and the account again (the key words).
TInsights InsightsOf(const TWordCounts& account, const TWordCounts& total, const std::vector<bool>* hidden) {
  TInsights insights;
  SpectrumTally own;
  TopWordsBest top(TopWordLimit, {TopWordScore});
  for (size_t i = 0; i < account.size(); ++i) {
    const TopWordCandidate& word = account[i];
    own.Add(word.second);
    if (word.second > 0 && (hidden == nullptr || i >= hidden->size() || !(*hidden)[i])) top.Offer(word);
  }
  const TFrequencySpectrum spectrum = own.Spectrum();
  insights.Account = RichnessOf(spectrum);
  insights.Zipf = FitZipf(spectrum);
  insights.RankSteps = RankStepsOf(spectrum);
  insights.TopWords = top.Sorted();
  if (&account == &total) {
    insights.Total = insights.Account;
    insights.KeyWordCutoff = KeyWordThresholdFor(insights.Account.Distinct);
    return insights;
  }
  SpectrumTally all;
  const std::vector<int32_t> inTotal = CountsInTotal(account, total, [&all](int32_t count) { all.Add(count); });
  const TFrequencySpectrum totalSpectrum = all.Spectrum();
  insights.Total = RichnessOf(totalSpectrum);
  if (own.Words() > 0 && own.Words() < all.Words())
    if (auto atLength = RichnessAtLength(totalSpectrum, own.Words()))
      insights.TotalAtAccountLength = std::make_shared<const TRichnessAtLength>(*atLength);
  insights.KeyWords = ScoreKeyWords(account, TotalLessAccount(inTotal), own.Words(), all.Words() - own.Words(), hidden,
                                    KeyWordLimit, &insights.KeyWordCutoff);
  return insights;
}

}  // namespace lexovar
