// The report's "over time" charts as inline SVG: a figure of each period, oldest first, as
// vertical bars, the vocabulary growth, and the messages by weekday and hour.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace lexovar {

// One period's figures as the timeline gives them.
struct ReportPeriod {
  std::u16string Period;  // as written: "2025-01"
  int64_t Words = 0;      // words written
  int64_t Distinct = 0;   // distinct words
  int64_t New = 0;        // words first used ever
};

// The periods' `figure`, one bar each; every period is named with its value in its bar's tooltip,
// and so many under the axis as leave room between them.
std::string PeriodBarsChart(std::span<const ReportPeriod> periods, int64_t ReportPeriod::*figure, std::u16string_view caption);
// Distinct words against words written, on log-log axes: a line through the points (at most 500
// of them, the last always), and the fitted law as a dashed line when given; the axes' ends are
// labelled with their values.
std::string GrowthChart(std::span<const std::pair<int64_t, int64_t>> points, const std::optional<std::pair<double, double>>& heaps,
                        std::u16string_view caption);
// Messages by hour of the week (Monday 00:00 first, 24 a day) as a grid of a row per weekday and
// a cell per hour, shaded by its share of the busiest hour; each cell's tooltip names its day
// (`days`, Monday first), hour and messages.
std::string HoursChart(std::span<const int64_t> hours, std::span<const std::u16string> days, std::u16string_view caption);

}  // namespace lexovar
