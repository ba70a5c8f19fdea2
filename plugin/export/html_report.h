// The report: one self-contained HTML file (styles inline, charts as inline SVG, nothing fetched
// and no script) with a summary of every account, the most used words of all accounts, and for
// the accounts with the most words their own top words and rank-frequency curve, words grouped
// into families when the user asked. It reads on a phone (one column when narrow) and on paper
// (a print style).
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/export/report_over_time.h"
#include "plugin/insights/word_families.h"
#include "plugin/store/word_store.h"

namespace lexovar {

struct ReportOptions {
  // The accounts with the most words that get a section of their own.
  size_t DetailedAccounts = 50;
  // The report's texts by string id, in the user's language.
  std::function<std::u16string(std::u16string_view id)> Translate;
  // When the report was made, as the reader should see it.
  std::u16string MadeAt;
  // The language's number forms: the decimal mark and the mark between groups of three digits.
  std::u16string DecimalMark = u".";
  std::u16string GroupMark;
  // Word families as the insights window shows them: the top words, charts, richness figures and
  // key words count a family's forms as one and name it by its most used form.
  TWordGrouping Grouping;
  std::string LatinLanguage = "english";  // for words in Latin letters, as in the options
  // The "over time" section, left out when it has none of these: the months with words, oldest
  // first, as the timeline dates them ("YYYY-MM", words written, distinct and new words); the
  // words the store holds beyond the timeline (counted before it kept dates); the messages by hour
  // of the week, Monday 00:00 first (none when not known).
  std::vector<ReportPeriod> Months;
  std::optional<int64_t> UndatedWords;
  std::vector<int64_t> MessagesByHour;
  // The report is of a period's words: the hours, which the timeline keeps for all time only,
  // are left out with a note.
  bool OfPeriod = false;
  // The vocabulary growth of the same dated words: (words written, distinct words so far) after
  // each day, and Heaps' law fitted to it (exponent, coefficient), none when it cannot be.
  std::vector<std::pair<int64_t, int64_t>> Growth;
  std::optional<std::pair<double, double>> Heaps;
};

inline constexpr size_t ReportTopWords = 100;
inline constexpr size_t ReportChartWords = 20;
inline constexpr size_t ReportKeyWords = 20;

// The report over every account of the store; the total is the "_total" account of protocol 0.
std::string ReportHtml(const ProtocolSlots& stores, const ReportOptions& options);
// Writes the file the user named as WriteUserFile does (a link followed, the mode kept, a pipe
// written directly); throws std::runtime_error naming the path when it cannot.
void WriteReport(const std::string& path, const ProtocolSlots& stores, const ReportOptions& options);

}  // namespace lexovar
