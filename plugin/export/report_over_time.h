// The report's "over time" charts as inline SVG: the words written in each period, oldest first,
// as vertical bars, and the vocabulary growth.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lexovar {

// (period as written, words) pairs; every period is named in its bar's tooltip, and so many
// under the axis as leave room between them.
std::string WordsByPeriodChart(std::span<const std::pair<std::u16string, int64_t>> periods, std::u16string_view caption);
// Distinct words against words written, on log-log axes: a line through the points (at most 500
// of them, the last always), and the fitted law as a dashed line when given; the axes' ends are
// labelled with their values.
std::string GrowthChart(std::span<const std::pair<int64_t, int64_t>> points, const std::optional<std::pair<double, double>>& heaps,
                        std::u16string_view caption);

}  // namespace lexovar
