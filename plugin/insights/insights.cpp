#include "plugin/insights/insights.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>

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

double Term(double observed, double expected) {
  return observed > 0 ? observed * std::log(observed / expected) : 0.0;
}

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
  std::vector<int64_t> dense(DenseCounts, 0);
  std::map<int32_t, int64_t, std::greater<>> large;
  for (const auto& [word, count] : words) {
    if (count <= 0) continue;
    if (count < DenseCounts)
      ++dense[static_cast<size_t>(count)];
    else
      ++large[count];
  }
  TFrequencySpectrum spectrum;
  spectrum.CountsAndWords.assign(large.begin(), large.end());
  for (int32_t count = DenseCounts - 1; count > 0; --count)
    if (dense[static_cast<size_t>(count)] != 0) spectrum.CountsAndWords.emplace_back(count, dense[static_cast<size_t>(count)]);
  return spectrum;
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
    for (int64_t rank = step.FirstRank; rank <= step.LastRank; ++rank) {
      const double x = std::log(static_cast<double>(rank));
      n += 1;
      sumX += x;
      sumY += y;
      sumXX += x * x;
      sumXY += x * y;
    }
  }
  const double spread = n * sumXX - sumX * sumX;
  if (n < 2 || spread <= 0) return std::nullopt;
  const double slope = (n * sumXY - sumX * sumY) / spread;
  return TZipfFit{-slope, (sumY - slope * sumX) / n, static_cast<int64_t>(n)};
}

double LogLikelihood(int64_t a, int64_t b, int64_t c, int64_t d) {
  const double both = static_cast<double>(a + b);
  const double all = static_cast<double>(c + d);
  const double e1 = static_cast<double>(c) * both / all;
  const double e2 = static_cast<double>(d) * both / all;
  return 2 * (Term(static_cast<double>(a), e1) + Term(static_cast<double>(b), e2));
}

std::vector<TKeyWord> KeyWordsOf(const TWordCounts& account, const TWordCounts& total, size_t limit) {
  const int64_t c = WordsWritten(account);
  const int64_t d = std::max<int64_t>(0, WordsWritten(total) - c);
  if (c == 0 || d == 0) return {};
  using Candidate = std::pair<std::u16string_view, TKeyWord>;
  auto score = [](const Candidate& candidate) { return candidate.second.G2; };
  BestOf<Candidate, BetterFirst<Candidate, decltype(score)>> best(limit, {score});
  auto reference = total.begin();
  for (const auto& [word, count] : account) {
    if (count <= 0) continue;
    while (reference != total.end() && reference->first < word) ++reference;
    const int64_t inTotal = reference != total.end() && reference->first == word ? reference->second : 0;
    const int64_t a = count;
    // A total that holds less than the account (a damaged store) leaves the reference nothing.
    const int64_t b = std::max<int64_t>(0, inTotal - a);
    if (static_cast<long double>(a) * d <= static_cast<long double>(b) * c) continue;
    const double rateRatio = (static_cast<double>(a) / static_cast<double>(c)) /
                             ((b == 0 ? 0.5 : static_cast<double>(b)) / static_cast<double>(d));
    const double g2 = LogLikelihood(a, b, c, d);
    best.Offer({word, TKeyWord{word, a, b, g2, std::log2(rateRatio), g2 >= KeyWordThreshold}});
  }
  std::vector<TKeyWord> keyWords;
  for (Candidate& candidate : best.Sorted()) keyWords.push_back(candidate.second);
  return keyWords;
}

TWordCounts TopWordsOf(const TWordCounts& words, size_t limit) {
  using Candidate = std::pair<std::u16string_view, int32_t>;
  auto score = [](const Candidate& candidate) { return candidate.second; };
  BestOf<Candidate, BetterFirst<Candidate, decltype(score)>> best(limit, {score});
  for (const Candidate& word : words)
    if (word.second > 0) best.Offer(word);
  return best.Sorted();
}

TInsights InsightsOf(const TWordCounts& account, const TWordCounts& total) {
  TInsights insights;
  const TFrequencySpectrum spectrum = SpectrumOf(account);
  insights.Account = RichnessOf(spectrum);
  insights.Total = &account == &total ? insights.Account : RichnessOf(total);
  insights.KeyWords = KeyWordsOf(account, total);
  insights.Zipf = FitZipf(spectrum);
  insights.RankSteps = RankStepsOf(spectrum);
  insights.TopWords = TopWordsOf(account);
  return insights;
}

}  // namespace lexovar
