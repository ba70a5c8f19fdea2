// The insights of one account as lines of text, name and value separated by a tab: what
// `lexovar-host --insights` prints, in this order: words, distinct, once, ttr, guiraud, herdan,
// yule, honore, hdd, maas (reals with nine significant digits, "-" where undefined), then one line
// "keyness<TAB>WORD<TAB>G2<TAB>LOGRATIO<TAB>HERE<TAB>ELSEWHERE" per key word, best first: the
// rates per 10,000 words, LOGRATIO "-" for a word never used elsewhere.
#pragma once

#include <string>
#include <vector>

#include "plugin/insights/insights.h"

namespace lexovar {

// A real with nine significant digits, or "-" when empty.
std::u16string FigureText(const std::optional<double>& value);
std::vector<std::u16string> InsightsLines(const TInsights& insights);
std::u16string KeyWordLine(const TKeyWord& key);

}  // namespace lexovar
