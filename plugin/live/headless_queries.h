// The answers to headless queries: the plug-in's to its host (message 901), and the messenger
// plug-ins' to their commands. One handler per query kind, each reading the loaded stores and
// writing its answer line by line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/export/html_report.h"
#include "plugin/settings/settings.h"

namespace lexovar {

// What the answers need of the program that asks.
class IQueryContext {
 public:
  virtual const TSettings& Settings() const = 0;
  // The plug-in's folder of the profile, ending with "/".
  virtual const std::string& Folder() const = 0;
  // The text of a string id in the user's language.
  virtual std::u16string Translate(std::u16string_view id) const = 0;
  // The report's texts and number forms in the user's language, made now.
  virtual ReportOptions ReportOptionsNow(size_t detailedAccounts) const = 0;

 protected:
  ~IQueryContext() = default;
};

// An account as hosts name it: "PROTOCOL/KEY" as the store names it, or "_total".
struct TNamedAccount {
  uint8_t Protocol = 0;
  std::u16string Key;
};
// The account of that name in the store; throws std::runtime_error naming it when there is none.
TNamedAccount RequireNamedAccount(std::u16string_view name);

class TTimelineFile;
// The report's "over time" section of `_total` between `from` and `to` (days, both included; none:
// no bound): the months' words, distinct and new words, the vocabulary growth and its Heaps fit,
// and without a bound the undated words and the messages by hour. Nothing without a timeline.
void SetOverTime(ReportOptions& options, const TTimelineFile* timeline, std::optional<int32_t> from, std::optional<int32_t> to);
// The all-time report's "over time" section, read whenever the profile has a timeline (not only
// once a save has opened it); one that cannot be opened leaves the section out, logged, not the report.
void SetOverTimeOfAllTime(ReportOptions& options);
// The report of a period (at least one bound): the words the timeline dates in it, of every
// account, with the options' "over time" of the period and the period said after the time it was
// made. None when the timeline dates no words in it.
std::optional<ProtocolSlots> LimitReportToPeriod(ReportOptions& options, const TTimelineFile* timeline, std::optional<int32_t> from,
                                                 std::optional<int32_t> to);

using QueryLineSink = std::function<void(std::u16string_view line)>;

// Answers the query of `kind` through `line`. Throws std::runtime_error with a reason for the
// user when the query is unknown, its arguments are wrong or there is nothing to answer from.
void AnswerHeadlessQuery(const IQueryContext& context, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line);

}  // namespace lexovar
