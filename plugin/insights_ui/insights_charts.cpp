// The charts of the insights window: the rank-frequency curve on log-log axes with the fitted
// Zipf line, the bars of the most used words, and the vocabulary growth with Heaps' law.
#include "plugin/insights_ui/insights_charts.h"

#include <cmath>

#include <QBarCategoryAxis>
#include <QHorizontalBarSeries>
#include <QBarSet>
#include <QChart>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>

namespace lexovar {

void ClearChart(QChart& chart) {
  chart.removeAllSeries();
  for (QAbstractAxis* axis : chart.axes()) {
    chart.removeAxis(axis);
    delete axis;
  }
}

namespace {

QLogValueAxis* LogAxis(QChart& chart, Qt::Alignment side) {
  auto* axis = new QLogValueAxis;
  axis->setLabelFormat(QStringLiteral("%g"));
  axis->setBase(10);
  chart.addAxis(axis, side);
  return axis;
}

void Attach(QAbstractSeries* series, QAbstractAxis* x, QAbstractAxis* y) {
  series->attachAxis(x);
  series->attachAxis(y);
}

}  // namespace

void FillRankChart(QChart& chart, const TInsights& insights, const QString& title) {
  ClearChart(chart);
  chart.setTitle(title);
  auto* ranks = new QLineSeries;
  ranks->setName(QStringLiteral("ranks"));
  for (const TRankStep& step : insights.RankSteps) {
    ranks->append(static_cast<double>(step.FirstRank), step.Count);
    if (step.LastRank != step.FirstRank) ranks->append(static_cast<double>(step.LastRank), step.Count);
  }
  chart.addSeries(ranks);
  QLogValueAxis* x = LogAxis(chart, Qt::AlignBottom);
  QLogValueAxis* y = LogAxis(chart, Qt::AlignLeft);
  Attach(ranks, x, y);
  if (insights.Zipf) {
    // A straight line on log-log axes: its two ends are enough.
    auto* zipf = new QLineSeries;
    zipf->setName(QStringLiteral("zipf"));
    for (const double rank : {1.0, static_cast<double>(insights.Zipf->Ranks)})
      zipf->append(rank, std::exp(insights.Zipf->Intercept - insights.Zipf->Exponent * std::log(rank)));
    chart.addSeries(zipf);
    Attach(zipf, x, y);
  }
  chart.legend()->hide();
}

void FillGrowthChart(QChart& chart, const std::vector<TGrowthPoint>& growth, const std::optional<THeapsFit>& fit, const QString& title) {
  ClearChart(chart);
  chart.setTitle(title);
  auto* curve = new QLineSeries;
  curve->setName(QStringLiteral("growth"));
  for (const TGrowthPoint& point : growth) curve->append(static_cast<double>(point.Words), static_cast<double>(point.Distinct));
  chart.addSeries(curve);
  QLogValueAxis* x = LogAxis(chart, Qt::AlignBottom);
  QLogValueAxis* y = LogAxis(chart, Qt::AlignLeft);
  Attach(curve, x, y);
  if (fit && !growth.empty()) {
    auto* heaps = new QLineSeries;
    heaps->setName(QStringLiteral("heaps"));
    for (const TGrowthPoint* point : {&growth.front(), &growth.back()}) {
      const auto words = static_cast<double>(point->Words);
      heaps->append(words, fit->Coefficient * std::pow(words, fit->Exponent));
    }
    chart.addSeries(heaps);
    Attach(heaps, x, y);
  }
  chart.legend()->hide();
}

void FillTopWordsChart(QChart& chart, const TInsights& insights, const QString& title) {
  ClearChart(chart);
  chart.setTitle(title);
  // Bars lie down so that the words are readable; the most used word is the top bar, which is
  // the last category of a horizontal axis.
  auto* words = new QBarSet(QStringLiteral("words"));
  QStringList categories;
  for (auto word = insights.TopWords.rbegin(); word != insights.TopWords.rend(); ++word) {
    *words << word->second;
    categories << QString::fromUtf16(word->first.data(), static_cast<qsizetype>(word->first.size()));
  }
  auto* series = new QHorizontalBarSeries;
  series->append(words);
  chart.addSeries(series);
  auto* y = new QBarCategoryAxis;
  y->append(categories);
  // Twenty words share the height; the chart would elide them all to dots.
  y->setTruncateLabels(false);
  chart.addAxis(y, Qt::AlignLeft);
  auto* x = new QValueAxis;
  x->setLabelFormat(QStringLiteral("%d"));
  x->setRange(0, insights.TopWords.empty() ? 1 : insights.TopWords.front().second);
  chart.addAxis(x, Qt::AlignBottom);
  Attach(series, x, y);
  chart.legend()->hide();
}

}  // namespace lexovar
