// The report's two charts as inline SVG, drawn from numbers alone (no script, no font file): the
// most used words as horizontal bars, and count against rank on logarithmic axes.
#include "plugin/export/report_charts.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "plugin/export/html_text.h"

namespace lexovar {

namespace {

constexpr int BarHeight = 18;
constexpr int BarGap = 4;
constexpr int ChartWidth = 560;
constexpr int LabelWidth = 150;
constexpr int CountWidth = 70;
// Words longer than this are cut in the label; the bar's tooltip holds the whole word.
constexpr size_t LabelUnits = 22;

constexpr int PlotLeft = 50;
// Above the plot, room for the count axis's name, which the curve (highest at its first rank, at
// the top left) would cross inside it.
constexpr int PlotTop = 26;
constexpr int PlotWidth = 480;
constexpr int PlotHeight = 220;
// Past the first ranks, a point per step of this factor is enough to draw the curve.
constexpr double RankStep = 1.03;
constexpr size_t EveryRankUpTo = 100;

std::string Coordinate(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", value);
  return buffer;
}

std::u16string_view CutLabel(std::u16string_view word) {
  if (word.size() <= LabelUnits) return word;
  size_t end = LabelUnits;
  // Never between the halves of a surrogate pair.
  if (word[end] >= 0xDC00 && word[end] <= 0xDFFF) --end;
  return word.substr(0, end);
}

void OpenSvg(std::string& out, int width, int height, std::u16string_view caption) {
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" role=\"img\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
         "\"><title>";
  AppendEscaped(caption, out);
  out += "</title>";
}

void AppendBar(std::string& out, const RankedWord& ranked, int row, int32_t largest) {
  const auto& [word, count] = ranked;
  const int top = row * (BarHeight + BarGap);
  const int room = ChartWidth - LabelWidth - CountWidth;
  const double length = largest > 0 ? std::max(1.0, room * static_cast<double>(count) / largest) : 1.0;
  const std::string middle = std::to_string(top + BarHeight / 2 + 4);
  out += "<g><title>";
  AppendEscaped(word, out);
  out += " " + std::to_string(count) + "</title><text x=\"" + std::to_string(LabelWidth - 6) + "\" y=\"" + middle +
         "\" text-anchor=\"end\">";
  AppendEscaped(CutLabel(word), out);
  if (CutLabel(word).size() < word.size()) out += "\xE2\x80\xA6";
  out += "</text><rect class=\"bar\" x=\"" + std::to_string(LabelWidth) + "\" y=\"" + std::to_string(top) +
         "\" width=\"" + Coordinate(length) + "\" height=\"" + std::to_string(BarHeight) + "\"/><text x=\"" +
         Coordinate(LabelWidth + length + 4) + "\" y=\"" + middle + "\">" + std::to_string(count) + "</text></g>";
}

// The ranks that the curve passes through: every one at first, then spaced by a constant factor.
std::vector<size_t> SampledRanks(size_t count) {
  std::vector<size_t> ranks;
  for (size_t rank = 1; rank <= count;) {
    ranks.push_back(rank);
    rank = rank < EveryRankUpTo ? rank + 1 : std::max(rank + 1, static_cast<size_t>(static_cast<double>(rank) * RankStep));
  }
  if (!ranks.empty() && ranks.back() != count) ranks.push_back(count);
  return ranks;
}

// Where a value from 1 to its largest falls on a logarithmic axis of the given length.
double LogPosition(double value, double largest, int length) {
  return largest <= 1 ? 0 : std::log10(value) / std::log10(largest) * length;
}

void AppendAxisTicks(std::string& out, double largestRank, double largestCount) {
  for (double power = 1; power <= largestRank; power *= 10) {
    const std::string x = Coordinate(PlotLeft + LogPosition(power, largestRank, PlotWidth));
    out += "<text class=\"tick\" x=\"" + x + "\" y=\"" + std::to_string(PlotTop + PlotHeight + 14) +
           "\" text-anchor=\"middle\">" + std::to_string(static_cast<int64_t>(power)) + "</text>";
  }
  for (double power = 1; power <= largestCount; power *= 10) {
    const std::string y = Coordinate(PlotTop + PlotHeight - LogPosition(power, largestCount, PlotHeight) + 4);
    out += "<text class=\"tick\" x=\"" + std::to_string(PlotLeft - 4) + "\" y=\"" + y + "\" text-anchor=\"end\">" +
           std::to_string(static_cast<int64_t>(power)) + "</text>";
  }
}

}  // namespace

std::string TopWordsChart(std::span<const RankedWord> top, std::u16string_view caption) {
  std::string out;
  const int rows = static_cast<int>(top.size());
  OpenSvg(out, ChartWidth, std::max(1, rows * (BarHeight + BarGap)), caption);
  const int32_t largest = top.empty() ? 0 : top.front().second;
  for (int row = 0; row < rows; ++row) AppendBar(out, top[static_cast<size_t>(row)], row, largest);
  out += "</svg>";
  return out;
}

std::string RankFrequencyChart(std::span<const int32_t> counts, const RankFrequencyTexts& texts) {
  const size_t positive = static_cast<size_t>(
      std::find_if(counts.begin(), counts.end(), [](int32_t count) { return count < 1; }) - counts.begin());
  std::string out;
  OpenSvg(out, PlotLeft + PlotWidth + 20, PlotTop + PlotHeight + 40, texts.Caption);
  const double largestRank = static_cast<double>(std::max<size_t>(positive, 1));
  const double largestCount = positive == 0 ? 1.0 : counts.front();
  out += "<path class=\"axis\" d=\"M" + std::to_string(PlotLeft) + " " + std::to_string(PlotTop) + "V" +
         std::to_string(PlotTop + PlotHeight) + "H" + std::to_string(PlotLeft + PlotWidth) + "\"/>";
  AppendAxisTicks(out, largestRank, largestCount);
  out += "<polyline class=\"curve\" points=\"";
  for (size_t rank : SampledRanks(positive)) {
    out += Coordinate(PlotLeft + LogPosition(static_cast<double>(rank), largestRank, PlotWidth)) + "," +
           Coordinate(PlotTop + PlotHeight - LogPosition(counts[rank - 1], largestCount, PlotHeight)) + " ";
  }
  out += "\"/><text class=\"axis-name\" x=\"" + std::to_string(PlotLeft + PlotWidth) + "\" y=\"" +
         std::to_string(PlotTop + PlotHeight + 32) + "\" text-anchor=\"end\">";
  AppendEscaped(texts.RankAxis, out);
  out += "</text><text class=\"axis-name\" x=\"" + std::to_string(PlotLeft) + "\" y=\"" +
         std::to_string(PlotTop - 10) + "\">";
  AppendEscaped(texts.CountAxis, out);
  out += "</text></svg>";
  return out;
}

}  // namespace lexovar
