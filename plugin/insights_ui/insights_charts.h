// The charts of the insights window: the rank-frequency curve on log-log axes with the fitted
// Zipf line, the bars of the most used words, and the vocabulary growth with Heaps' law. Built anew from each computation's figures.
#pragma once

#include <QString>

#include "plugin/insights/insights.h"
#include "plugin/timeline/timeline_periods.h"

class QChart;

namespace lexovar {

// Takes every series and axis off the chart, to fill it anew.
void ClearChart(QChart& chart);

// Series named "ranks" (one point at each end of every step of equal count) and "zipf" (the
// fitted line across the fitted ranks, absent without a fit); the title names the exponent.
void FillRankChart(QChart& chart, const TInsights& insights, const QString& title);
// Series "growth" (distinct words against words written, one point a day) and "heaps" (the
// fitted law across the same lengths, absent without a fit) on log-log axes.
void FillGrowthChart(QChart& chart, const std::vector<TGrowthPoint>& growth, const std::optional<THeapsFit>& fit, const QString& title);
// One bar set named "words" with a lying bar per word, the least used first (at the bottom) and
// the categories in the same order.
void FillTopWordsChart(QChart& chart, const TInsights& insights, const QString& title);

}  // namespace lexovar
