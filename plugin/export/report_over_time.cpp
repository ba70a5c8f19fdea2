// The report's "over time" chart as inline SVG.
#include "plugin/export/report_over_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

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

std::string SvgStart(int width, int height, std::u16string_view caption) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\"><title>";
  AppendEscaped(caption, out);
  out += "</title>";
  return out;
}

constexpr size_t MostGrowthPoints = 500;

}  // namespace

std::string GrowthChart(std::span<const std::pair<int64_t, int64_t>> points, const std::optional<std::pair<double, double>>& heaps,
                        std::u16string_view caption) {
  const int width = PlotLeft * 2 + PlotWidth, height = PlotTop + PlotHeight + LabelsHeight;
  std::string out = SvgStart(width, height, caption);
  std::vector<std::pair<double, double>> shown;
  const size_t every = points.size() / MostGrowthPoints + 1;
  for (size_t index = 0; index < points.size(); ++index)
    if ((index % every == 0 || index + 1 == points.size()) && points[index].first > 0 && points[index].second > 0)
      shown.emplace_back(std::log10(static_cast<double>(points[index].first)), std::log10(static_cast<double>(points[index].second)));
  if (shown.empty()) return out + "</svg>";
  const double left = shown.front().first, right = std::max(shown.back().first, left + 1e-9);
  const double bottom = shown.front().second, top = std::max(shown.back().second, bottom + 1e-9);
  auto x = [&](double value) { return Coordinate(PlotLeft + PlotWidth * (value - left) / (right - left)); };
  auto y = [&](double value) { return Coordinate(PlotTop + PlotHeight - PlotHeight * (value - bottom) / (top - bottom)); };
  out += "<polyline class=\"growth\" fill=\"none\" stroke=\"currentColor\" points=\"";
  for (const auto& [words, distinct] : shown) out += x(words) + "," + y(distinct) + " ";
  out.back() = '"';
  out += "/>";
  if (heaps) {
    // A straight line on log-log axes: log V = log K + exponent * log N.
    auto fitted = [&](double words) { return std::log10(heaps->second) + heaps->first * words; };
    out += "<line class=\"heaps\" stroke=\"currentColor\" stroke-dasharray=\"4 3\" x1=\"" + x(left) + "\" y1=\"" + y(fitted(left)) +
           "\" x2=\"" + x(right) + "\" y2=\"" + y(fitted(right)) + "\"/>";
  }
  const std::pair<int64_t, int64_t>& last = points.back();
  out += "<text x=\"" + std::to_string(PlotLeft) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) + "\">" +
         std::to_string(static_cast<int64_t>(std::llround(std::pow(10, left)))) + "</text>";
  out += "<text text-anchor=\"end\" x=\"" + std::to_string(PlotLeft + PlotWidth) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) +
         "\">" + std::to_string(last.first) + "</text>";
  out += "<text x=\"" + std::to_string(PlotLeft) + "\" y=\"" + std::to_string(PlotTop + 10) + "\">" + std::to_string(last.second) + "</text>";
  return out + "</svg>";
}

std::string WordsByPeriodChart(std::span<const std::pair<std::u16string, int64_t>> periods, std::u16string_view caption) {
  const int width = PlotLeft * 2 + PlotWidth, height = PlotTop + PlotHeight + LabelsHeight;
  std::string out = SvgStart(width, height, caption);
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
