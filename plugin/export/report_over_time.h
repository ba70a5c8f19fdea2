// The report's "over time" chart as inline SVG: the words written in each period, oldest first,
// as vertical bars.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lexovar {

// (period as written, words) pairs; every period is named in its bar's tooltip, and so many
// under the axis as leave room between them.
std::string WordsByPeriodChart(std::span<const std::pair<std::u16string, int64_t>> periods, std::u16string_view caption);

}  // namespace lexovar
