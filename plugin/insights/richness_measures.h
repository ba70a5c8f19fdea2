// Richness figures that do not grow with the length of a text, and the length-bound ones taken
// at a common length, so that accounts of very different size can be compared.
//
// All of them come from the frequency spectrum: the chance that a word used f times in N words
// turns up in a sample of n words drawn without replacement is 1 - C(N - f, n) / C(N, n)
// (hypergeometric), so the expected number of distinct words in such a sample is a sum over the
// spectrum, with no sampling and no randomness.
#pragma once

#include <cstdint>
#include <optional>

#include "plugin/insights/insights.h"

namespace lexovar {

// McCarthy and Jarvis's sample size for HD-D.
inline constexpr int64_t HddSampleWords = 42;

// The expected number of distinct words in a sample of `sample` of the spectrum's words drawn
// without replacement; empty when the spectrum holds fewer than `sample` words or sample < 1.
std::optional<double> ExpectedDistinctInSample(const TFrequencySpectrum& spectrum, int64_t sample);

// HD-D: the expected type-token ratio of a sample of 42 words, from 0 to 1; empty below 42 words.
std::optional<double> HdD(const TFrequencySpectrum& spectrum);

// Maas a^2 = (ln N - ln V) / (ln N)^2: lower means richer; empty for N < 2.
std::optional<double> Maas(int64_t words, int64_t distinct);

// The length-bound figures (TTR, Guiraud, Herdan) of a larger list at the length of a smaller
// one: what the larger list's figures would be on a sample of `words` of its words.
struct TRichnessAtLength {
  int64_t Words = 0;     // the sample's length
  double Distinct = 0;   // the expected distinct words of the sample
  std::optional<double> TypeTokenRatio, Guiraud, Herdan;
};
std::optional<TRichnessAtLength> RichnessAtLength(const TFrequencySpectrum& spectrum, int64_t words);

}  // namespace lexovar
