// The report's "over time" charts as inline SVG.
#include "plugin/export/report_over_time.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugin/export/html_text.h"

namespace lexovar {

namespace {

// The bar and growth charts share this frame: 580 wide (the plot plus a 10-point margin on each
// side) and 230 high, of which the bottom 20 hold the labels under the axis.
constexpr int PlotLeft = 10, PlotTop = 10, PlotWidth = 560, PlotHeight = 200, LabelsHeight = 20;
// A label under the axis takes about this many points ("2025-01").
constexpr int LabelRoom = 56;

std::string Decimal(double value, const char* format) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

std::string Coordinate(double value) { return Decimal(value, "%.1f"); }

// Width and height equal the viewBox, so one user unit is one pixel, and the escaped caption
// becomes the title that names the image for its img role; the caller appends the content and the
// closing </svg>.
std::string SvgStart(int width, int height, std::u16string_view caption) {
  std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
                    std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
                    "\"><title>";
  AppendEscaped(caption, out);
  out += "</title>";
  return out;
}

// GrowthChart keeps every (size / 500 + 1)-th point: 1200 points give a stride of 3 and 400 kept
// points (indices 0 to 1197), plus index 1199 because the last point is always added.
constexpr size_t MostGrowthPoints = 500;

// The hour map: a row per weekday, a cell per hour, room for the day names on the left and the
// hours above.
constexpr int DaysInWeek = 7, HoursInDay = 24;
// The grid is 44 + 21 × 24 = 548 wide and 18 + 20 × 7 = 158 high, and each cell is drawn one point
// smaller than its slot to leave a gap.
constexpr int HoursLeft = 44, HoursTop = 18, HourWidth = 21, HourHeight = 20;

}  // namespace

std::string GrowthChart(std::span<const std::pair<int64_t, int64_t>> points, const std::optional<std::pair<double, double>>& heaps,
                        std::u16string_view caption) {
  const int width = PlotLeft * 2 + PlotWidth, height = PlotTop + PlotHeight + LabelsHeight;
  std::string out = SvgStart(width, height, caption);
  std::vector<std::pair<double, double>> shown;
  const size_t every = points.size() / MostGrowthPoints + 1;
  // Points with a count that is not positive are skipped, since their logarithm is undefined; the
  // rest are stored as log10 values, so the plot below is linear in them.
  for (size_t index = 0; index < points.size(); ++index)
    if ((index % every == 0 || index + 1 == points.size()) && points[index].first > 0 && points[index].second > 0)
      shown.emplace_back(std::log10(static_cast<double>(points[index].first)), std::log10(static_cast<double>(points[index].second)));
  // Without points the chart is only its frame and title; past this line `shown` is never empty,
  // which the closing quote written over its last character relies on.
  if (shown.empty()) return out + "</svg>";
  // The axes run from the first to the last kept point. The 1e-9 floor keeps a single point from
  // dividing by zero. For example, words from 10 to 10000 give left 1 and right 4, so 100 words
  // lands at 10 + 560 × 1/3 = 196.7.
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
  // The left label turns the first kept point back from log10 into a word count by rounding
  // 10^left; the right and top labels print the last point's words and distinct words as given.
  out += "<text x=\"" + std::to_string(PlotLeft) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) + "\">" +
         std::to_string(static_cast<int64_t>(std::llround(std::pow(10, left)))) + "</text>";
  out += "<text text-anchor=\"end\" x=\"" + std::to_string(PlotLeft + PlotWidth) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) +
         "\">" + std::to_string(last.first) + "</text>";
  out += "<text x=\"" + std::to_string(PlotLeft) + "\" y=\"" + std::to_string(PlotTop + 10) + "\">" + std::to_string(last.second) + "</text>";
  return out + "</svg>";
}

std::string PeriodBarsChart(std::span<const ReportPeriod> periods, int64_t ReportPeriod::*figure, std::u16string_view caption) {
  const int width = PlotLeft * 2 + PlotWidth, height = PlotTop + PlotHeight + LabelsHeight;
  std::string out = SvgStart(width, height, caption);
  // Starting at 1 keeps the division below defined, so periods that are all zero still draw
  // 1-point bars.
  int64_t largest = 1;
  for (const ReportPeriod& period : periods) largest = std::max(largest, period.*figure);
  const double step = periods.empty() ? 0 : static_cast<double>(PlotWidth) / static_cast<double>(periods.size());
  // Each period gets a slot of 560 / n points. A label goes on every k-th period, where k =
  // LabelRoom / slot truncated, plus 1. With 24 periods the slot is 23.3, so 56 / 23.3 = 2.4 gives
  // k = 3 and labels 70 points apart. Slots under 1 point count as 1, so 1000 periods label every
  // 57th.
  const size_t labelEvery = std::max<size_t>(1, static_cast<size_t>(LabelRoom / std::max(step, 1.0)) + 1);
  for (size_t index = 0; index < periods.size(); ++index) {
    const ReportPeriod& period = periods[index];
    const int64_t value = period.*figure;
    // Negative values draw as 0 and every bar is at least 1 point high; the bar fills the middle
    // 80% of its slot, with at least 0.5 point of width.
    const double barHeight = std::max(1.0, PlotHeight * static_cast<double>(std::max<int64_t>(value, 0)) / static_cast<double>(largest));
    const double left = PlotLeft + step * static_cast<double>(index);
    out += "<g><title>";
    AppendEscaped(period.Period, out);
    out += " " + std::to_string(value) + "</title><rect class=\"bar\" x=\"" + Coordinate(left + step * 0.1) + "\" y=\"" +
           Coordinate(PlotTop + PlotHeight - barHeight) + "\" width=\"" + Coordinate(std::max(step * 0.8, 0.5)) +
           "\" height=\"" + Coordinate(barHeight) + "\"/>";
    if (index % labelEvery == 0) {
      out += "<text x=\"" + Coordinate(left) + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 15) + "\">";
      AppendEscaped(period.Period, out);
      out += "</text>";
    }
    out += "</g>";
  }
  out += "</svg>";
  return out;
}

std::string HoursChart(std::span<const int64_t> hours, std::span<const std::u16string> days, std::u16string_view caption) {
  std::string out = SvgStart(HoursLeft + HourWidth * HoursInDay, HoursTop + HourHeight * DaysInWeek, caption);
  // Starting at 1 keeps an all-zero week from dividing by zero; such a week draws every cell as
  // hour-none.
  int64_t busiest = 1;
  for (const int64_t messages : hours) busiest = std::max(busiest, messages);
  for (int hour = 0; hour < HoursInDay; hour += 3)
    out += "<text class=\"tick\" text-anchor=\"middle\" x=\"" + std::to_string(HoursLeft + HourWidth * hour + HourWidth / 2) +
           "\" y=\"" + std::to_string(HoursTop - 5) + "\">" + std::to_string(hour) + "</text>";
  for (int day = 0; day < DaysInWeek; ++day) {
    const std::u16string_view name = static_cast<size_t>(day) < days.size() ? std::u16string_view(days[static_cast<size_t>(day)]) : u"";
    const std::string top = std::to_string(HoursTop + HourHeight * day);
    out += "<text text-anchor=\"end\" x=\"" + std::to_string(HoursLeft - 6) + "\" y=\"" +
           std::to_string(HoursTop + HourHeight * day + HourHeight / 2 + 4) + "\">";
    AppendEscaped(name, out);
    out += "</text>";
    for (int hour = 0; hour < HoursInDay; ++hour) {
      // hours is read Monday first, 24 per day, so Tuesday 09:00 is index 1 × 24 + 9 = 33; entries
      // past its end and negative ones count as 0 messages.
      const size_t index = static_cast<size_t>(day * HoursInDay + hour);
      const int64_t messages = index < hours.size() ? std::max<int64_t>(hours[index], 0) : 0;
      out += "<g><title>";
      AppendEscaped(name, out);
      // Empty cells get the hour-none class and no fill-opacity; with 40 messages in the busiest
      // hour, an hour of 10 gets 0.15 + 0.85 × 10 / 40 = 0.36, and the busiest gets 1.00.
      out += " " + std::to_string(hour) + ":00 " + std::to_string(messages) + "</title><rect class=\"" +
             (messages > 0 ? "hour" : "hour-none") + "\" x=\"" + std::to_string(HoursLeft + HourWidth * hour) + "\" y=\"" + top +
             "\" width=\"" + std::to_string(HourWidth - 1) + "\" height=\"" + std::to_string(HourHeight - 1) + "\"";
      // From a pale blue for one message to the full blue of the busiest hour.
      if (messages > 0)
        out += " fill-opacity=\"" + Decimal(0.15 + 0.85 * static_cast<double>(messages) / static_cast<double>(busiest), "%.2f") + "\"";
      out += "/></g>";
    }
  }
  return out + "</svg>";
}

}  // namespace lexovar
