// The report's "over time" chart as inline SVG.
#include "plugin/export/report_over_time.h"

#include <algorithm>
#include <cstdio>

#include "plugin/export/html_text.h"

namespace lexovar {

namespace {

constexpr int PlotLeft = 10, PlotTop = 10, PlotWidth = 560, PlotHeight = 200, LabelsHeight = 20;
// A label under the axis takes about this many points ("2025-01").
constexpr int LabelRoom = 56;

std::string Coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

}  // namespace

std::string WordsByPeriodChart(std::span<const std::pair<std::u16string, int64_t>> periods, std::u16string_view caption) {
  const int width = PlotLeft * 2 + PlotWidth, height = PlotTop + PlotHeight + LabelsHeight;
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\"><title>";
  AppendEscaped(caption, out);
  out += "</title>";
  int64_t largest = 1;
  for (const auto& [period, words] : periods) largest = std::max(largest, words);
  const double step = periods.empty() ? 0 : static_cast<double>(PlotWidth) / static_cast<double>(periods.size());
  const size_t labelEvery = std::max<size_t>(1, static_cast<size_t>(LabelRoom / std::max(step, 1.0)) + 1);
  for (size_t index = 0; index < periods.size(); ++index) {
    const auto& [period, words] = periods[index];
    const double barHeight = std::max(1.0, PlotHeight * static_cast<double>(std::max<int64_t>(words, 0)) / static_cast<double>(largest));
    const double left = PlotLeft + step * static_cast<double>(index);
    out += "<g><title>";
    AppendEscaped(period, out);
    out += " " + std::to_string(words) + "</title><rect class=\"bar\" x=\"" + Coordinate(left + step * 0.1) + "\" y=\"" +
           Coordinate(PlotTop + PlotHeight - barHeight) + "\" width=\"" + Coordinate(std::max(step * 0.8, 0.5)) +
           "\" height=\"" + Coordinate(barHeight) + "\"/>";
    if (index % labelEvery == 0) {
      out += "<text x=\"" + Coordinate(left) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) + "\">";
      AppendEscaped(period, out);
      out += "</text>";
    }
    out += "</g>";
  }
  out += "</svg>";
  return out;
}

}  // namespace lexovar
