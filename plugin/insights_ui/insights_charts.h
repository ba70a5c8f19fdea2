// The two charts of the insights window: the rank-frequency curve on log-log axes with the fitted
// Zipf line, and the bars of the most used words. Built anew from each computation's figures.
#pragma once

#include <QString>

#include "plugin/insights/insights.h"

class QChart;

namespace lexovar {

// Takes every series and axis off the chart, to fill it anew.
void ClearChart(QChart& chart);

// Series named "ranks" (one point at each end of every step of equal count) and "zipf" (the
// fitted line across the fitted ranks, absent without a fit); the title names the exponent.
void FillRankChart(QChart& chart, const TInsights& insights, const QString& title);
// One bar set named "words" with a lying bar per word, the least used first (at the bottom) and
// the categories in the same order.
void FillTopWordsChart(QChart& chart, const TInsights& insights, const QString& title);

}  // namespace lexovar
