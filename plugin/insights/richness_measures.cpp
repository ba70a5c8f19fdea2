// Richness figures that do not grow with the length of a text.
#include "plugin/insights/richness_measures.h"

#include <cmath>

namespace lexovar {

namespace {

// ln C(n, k) for 0 <= k <= n.
double LnChoose(int64_t n, int64_t k) {
  // lgamma(n + 1) is ln n!, so no factorial overflows. For C(5, 2): ln 120 - ln 2 - ln 6 = ln 10.
  return std::lgamma(static_cast<double>(n) + 1) - std::lgamma(static_cast<double>(k) + 1) -
         std::lgamma(static_cast<double>(n - k) + 1);
}

}  // namespace

std::optional<double> ExpectedDistinctInSample(const TFrequencySpectrum& spectrum, int64_t sample) {
  int64_t total = 0;
  for (const auto& [count, words] : spectrum.CountsAndWords) total += int64_t{count} * words;
  // No more than the N words held can be drawn without replacement.
  if (sample < 1 || total < sample) return std::nullopt;
  const double lnAll = LnChoose(total, sample);
  double expected = 0;
  for (const auto& [count, words] : spectrum.CountsAndWords) {
    // The chance that none of the word's `count` uses is drawn.
    const double missed = total - count < sample ? 0.0 : std::exp(LnChoose(total - count, sample) - lnAll);
    // Every word with this count has the same chance, so it is taken `words` times. For the
    // spectrum {(2,1),(1,2)}, N = 4 and n = 2: 5/6 + 2 × 1/2 ≈ 1.83.
    expected += static_cast<double>(words) * (1 - missed);
  }
  return expected;
}

std::optional<double> HdD(const TFrequencySpectrum& spectrum) {
  const auto distinct = ExpectedDistinctInSample(spectrum, HddSampleWords);
  if (!distinct) return std::nullopt;
  return *distinct / static_cast<double>(HddSampleWords);
}

std::optional<double> Maas(int64_t words, int64_t distinct) {
  if (words < 2 || distinct < 1) return std::nullopt;
  const double lnN = std::log(static_cast<double>(words));
  // With N = 100 and V = 50: (4.605 - 3.912) / 21.21 ≈ 0.0327.
  return (lnN - std::log(static_cast<double>(distinct))) / (lnN * lnN);
}

std::optional<TRichnessAtLength> RichnessAtLength(const TFrequencySpectrum& spectrum, int64_t words) {
  const auto distinct = ExpectedDistinctInSample(spectrum, words);
  if (!distinct) return std::nullopt;
  TRichnessAtLength r;
  r.Words = words;
  r.Distinct = *distinct;
  const double n = static_cast<double>(words);
  r.TypeTokenRatio = *distinct / n;
  r.Guiraud = *distinct / std::sqrt(n);
  // ln 1 = 0, so Herdan stays empty for a sample of one word.
  if (words > 1) r.Herdan = std::log(*distinct) / std::log(n);
  return r;
}

}  // namespace lexovar
