// The answers to headless queries.
#include "plugin/live/headless_queries.h"

#include <sys/stat.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "plugin/common/texts.h"
#include "plugin/export/csv_file.h"
#include "plugin/export/html_report.h"
#include "plugin/host_api.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/insights/common_words.h"
#include "plugin/insights/grouped_insights.h"
#include "plugin/insights/insights_lines.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_ranking.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_periods.h"
#include "platform/unicode_text.h"
#include "platform/local_time.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

using QueryHandler = void (*)(const IQueryContext& plugin, const std::vector<std::u16string>& arguments,
                              const QueryLineSink& line);

// Throws with `what` in the message when the argument at `index` is absent. An argument given as
// "" is returned as it is, so callers that need text test for emptiness themselves.
const std::u16string& RequireArgument(const std::vector<std::u16string>& arguments, size_t index, const char* what) {
  if (index >= arguments.size()) throw std::runtime_error(std::string("Missing ") + what + ".");
  return arguments[index];
}

// The _total table of protocol 0. A table that exists but holds no words counts as absent, so
// every answer built on the totals fails with the same reason before it reads anything.
const WordTable& RequireTotals() {
  const WordTable* total = FindAccount(0, TotalAccount);
  if (total == nullptr || total->Empty()) throw std::runtime_error("No words counted yet.");
  return *total;
}

// "_total" goes through RequireTotals and so needs words. Any other name must first pass
// RequireNamedAccount, which throws unless FindAccount finds the table, so the dereference below
// is of a table just found.
const WordTable& RequireAccount(const std::u16string& name) {
  if (name == TotalAccount) return RequireTotals();
  const TNamedAccount account = RequireNamedAccount(name);
  return *FindAccount(account.Protocol, account.Key);
}

// An absent argument reads as "", which every caller treats like one given as "": no value. The
// static keeps the returned reference valid after the call.
const std::u16string& OptionalArgument(const std::vector<std::u16string>& arguments, size_t index) {
  static const std::u16string none;
  return index < arguments.size() ? arguments[index] : none;
}

// A file the plug-in writes: "-" stands for the answer's lines, which only some answers have.
std::string RequireFileName(const std::vector<std::u16string>& arguments) {
  // An absent name and an empty one both throw, so a written file always has a name; "-" passes
  // through unchanged for the caller to test.
  const std::u16string& name = RequireArgument(arguments, 0, "the file name");
  if (name.empty()) throw std::runtime_error("The file name is empty or not UTF-8.");
  return Utf16ToUtf8(name);
}

// `last` is false for a period's first bound and true for its last, so DayOfDateText can take a
// YYYY-MM or YYYY text to the matching end. "" or an absent argument gives no bound; bad text
// throws and quotes itself.
std::optional<int32_t> OptionalDate(const std::vector<std::u16string>& arguments, size_t index, bool last) {
  const std::u16string& text = OptionalArgument(arguments, index);
  if (text.empty()) return std::nullopt;
  const auto day = DayOfDateText(text, last);
  if (!day) throw std::runtime_error("The date " + Utf16ToUtf8(text) + " is not YYYY-MM-DD, YYYY-MM or YYYY.");
  return day;
}

// The first and last day of a period given by the arguments at `index` and the next (each "" or
// none: no bound). One that ends before it starts is an error, not a period without words.
std::pair<std::optional<int32_t>, std::optional<int32_t>> OptionalPeriod(const std::vector<std::u16string>& arguments, size_t index) {
  // Equal days pass and make a one-day period; only a start strictly after the end throws.
  const std::optional<int32_t> from = OptionalDate(arguments, index, false), to = OptionalDate(arguments, index + 1, true);
  if (from && to && *from > *to) throw std::runtime_error("The period starts (--from) after it ends (--to).");
  return {from, to};
}

// The named account's words; with a period given by the arguments at `fromIndex` and after, those
// the timeline dates in it, kept in `inPeriod`.
const WordTable& AccountWords(const std::u16string& name, const std::vector<std::u16string>& arguments, size_t fromIndex,
                              WordTable& inPeriod) {
  // Without any bound the stored table itself is returned, not a copy. With a bound the dated
  // words go into the caller's `inPeriod`, and the returned reference points into it, so the
  // caller must keep it alive while it uses the result.
  const auto [from, to] = OptionalPeriod(arguments, fromIndex);
  if (!from && !to) return RequireAccount(name);
  const TNamedAccount account = RequireNamedAccount(name);
  // RequireNamedAccount resolves "_total" to protocol 0 and key _total, so a period also works for
  // the totals. An empty result throws, so a period answer never quietly writes nothing.
  inPeriod = PeriodWords(ReadableTimeline(), account.Protocol, account.Key, from, to);
  if (inPeriod.Empty()) throw std::runtime_error("No words dated in that period.");
  return inPeriod;
}

// Arguments: the account, the account to compare it with ("" or none: everything else), the
// grouping ("forms", "case", "forms,case"; "" or none: every word as counted), a period's first
// and last date (each "" or none: no bound).
void AnswerInsights(const IQueryContext& plugin, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const std::u16string& name = RequireArgument(arguments, 0, "the account");
  // Three separate holders, because up to three period tables (this account, the compared one, the
  // totals) must be alive at the same time.
  WordTable inPeriod, otherInPeriod, totalInPeriod;
  const WordTable& account = AccountWords(name, arguments, 3, inPeriod);
  // Compares the stored tables, not `account`, which may be a period copy. RequireAccount hands
  // back the same object for "_total" as RequireTotals does, so only the totals give true.
  const bool isTotal = &RequireAccount(name) == &RequireTotals();
  const std::u16string& versus = OptionalArgument(arguments, 1);
  const std::shared_ptr<const TCommonWords> common =
      plugin.Settings().HideCommonWords ? ReadCommonWordsOrLog(plugin.Folder() + std::string(CommonWordsFileName)) : nullptr;
  const TInsightsChoice choice{GroupingFromText(OptionalArgument(arguments, 2)), common.get(), plugin.Settings().LatinWordsLanguage};
  const TWordCounts accountWords = account.InOrder();
  if (!versus.empty()) {
    // The check compares stored table addresses, so two names that reach one table are caught too.
    // It runs before any period table of the other account is built.
    if (&RequireAccount(versus) == &RequireAccount(name)) throw std::runtime_error("An account compared with itself has no key words.");
    const WordTable& other = AccountWords(versus, arguments, 3, otherInPeriod);
    const TWordCounts otherWords = other.InOrder();
    // Of a comparison only the first account's key words are answered, one line per key word.
    const auto shown = ShownComparisonOf(accountWords, otherWords, choice);
    for (const TKeyWord& key : shown->FirstKeyWords.KeyWords) line(KeyWordLine(key));
    return;
  }
  // A named account is measured against _total over the same period. For _total itself there is
  // nothing to measure against, so an empty count list and a null pointer are passed.
  const TWordCounts totalWords = isTotal ? TWordCounts() : AccountWords(std::u16string(TotalAccount), arguments, 3, totalInPeriod).InOrder();
  const auto shown = ShownInsightsOf(accountWords, isTotal ? nullptr : &totalWords, choice);
  for (const std::u16string& text : InsightsLines(shown->Insights)) line(text);
}

// Arguments: the file, the account (default _total), the grouping as for the insights, a period
// as for the insights.
void AnswerExportCsv(const IQueryContext& plugin, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const std::string file = RequireFileName(arguments);
  WordTable inPeriod;
  // An absent or "" account argument means _total. The period starts at index 3, after the
  // grouping at index 2.
  const WordTable& words = AccountWords(OptionalArgument(arguments, 1).empty() ? std::u16string(TotalAccount) : arguments[1], arguments, 3, inPeriod);
  const TWordGrouping grouping = GroupingFromText(OptionalArgument(arguments, 2));
  // Without a grouping the rows come straight from the table, and the ordered counts are left
  // empty.
  const TWordCounts inOrder = grouping.Any() ? words.InOrder() : TWordCounts();
  const TWordFamilies families = GroupWords(inOrder, grouping, plugin.Settings().LatinWordsLanguage);
  // Ungrouped, every word is ranked, since the count asked for is the table's size. Grouped, the
  // families are ranked by their use.
  const std::vector<RankedWord> rows = grouping.Any() ? FamiliesByUse(families) : MostUsedWords(words, words.Size());
  // "-" sends the rows through the sink as CSV lines; any other name writes that file and sends no
  // lines.
  if (file == "-") return ForEachCsvLine(rows, line);
  WriteCsvFile(file, rows);
}

// Arguments: the file, the number of accounts with a section of their own, a period as for the
// insights: then the report is of the words the timeline dates in it, said under its date.
void AnswerReport(const IQueryContext& plugin, const std::vector<std::u16string>& arguments, const QueryLineSink&) {
  const std::string file = RequireFileName(arguments);
  // The default comes from ReportOptions' own default, so the query and the report agree. "" or
  // absent keeps it; 0 is allowed, a negative number or non-number throws.
  int32_t accounts = static_cast<int32_t>(ReportOptions{}.DetailedAccounts);
  if (!OptionalArgument(arguments, 1).empty() && (!ParseInt32(arguments[1], accounts) || accounts < 0))
    throw std::runtime_error("The number of accounts is not a number of 0 or more.");
  // ReportOptionsNow already fills the all-time "over time" section. For a period,
  // LimitReportToPeriod calls SetOverTime, which clears that section and fills it again.
  ReportOptions options = plugin.ReportOptionsNow(static_cast<size_t>(accounts));
  const auto [from, to] = OptionalPeriod(arguments, 2);
  // No bound: the report covers the whole loaded stores.
  if (!from && !to) return WriteReport(file, ProtocolStores(), options);
  const std::optional<ProtocolSlots> inPeriod = LimitReportToPeriod(options, ReadableTimeline(), from, to);
  if (!inPeriod) throw std::runtime_error("No words dated in that period.");
  WriteReport(file, *inPeriod, options);
}

// Arguments: the number of words, the account ("" or none: _total), a period as for the insights.
void AnswerMostUsedWords(const IQueryContext&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  int32_t count = 0;
  // The count must be 1 or more; 0, a negative number or a non-number throws. The period starts at
  // index 2 here, after the account.
  if (!ParseInt32(RequireArgument(arguments, 0, "the number of words"), count) || count <= 0)
    throw std::runtime_error("The number of words is not a positive number.");
  const std::u16string& name = OptionalArgument(arguments, 1);
  WordTable inPeriod;
  const WordTable& words = AccountWords(name.empty() ? std::u16string(TotalAccount) : name, arguments, 2, inPeriod);
  // Each line is the word, a tab and its count, e.g. "Hello\t12".
  for (const auto& [word, used] : MostUsedWords(words, static_cast<size_t>(count))) {
    std::u16string text(word);
    text += u'\t';
    text += IntToText(used);
    line(text);
  }
}

void AnswerTimeline(const IQueryContext&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const std::u16string& name = RequireArgument(arguments, 0, "the account");
  // The account must exist under a name RequireNamedAccount accepts. The arguments are the
  // account, a word, a period kind, and then the bounds at 3 and 4.
  const TNamedAccount account = RequireNamedAccount(name);
  TTimelineQuery query{account.Protocol, account.Key};
  // Words are counted with an upper-case first letter.
  if (std::u16string word = OptionalArgument(arguments, 1); !word.empty()) {
    TitleCaseFirstLetter(word.data(), word.data() + word.size());
    query.Word = std::move(word);
  }
  if (const std::u16string& by = OptionalArgument(arguments, 2); !by.empty()) {
    // An unknown kind throws; "" or an absent argument keeps the query's own default.
    const auto kind = PeriodKindNamed(by);
    if (!kind) throw std::runtime_error("The period is not day, week, month or year.");
    query.By = *kind;
  }
  std::tie(query.From, query.To) = OptionalPeriod(arguments, 3);
  // RequireAccount runs here as well, so _total also has to hold words before any timeline line is
  // written.
  for (const std::u16string& text : TimelineLines(ReadableTimeline(), &RequireAccount(name), query)) line(text);
}

// The default arguments let AnswerUndoLastImport call this with the context alone, and the
// signature still matches QueryHandler for the table below.
void AnswerSave(const IQueryContext& plugin, const std::vector<std::u16string>& = {}, const QueryLineSink& = {}) {
  // A save that works answers with no lines at all.
  if (SaveStores(plugin.Folder())) return;
  throw std::runtime_error("The counts could not be saved in " + BaseFolder(plugin.Folder()) +
                           " (Errors.log beside it says why); what was not saved is lost when the program ends");
}

void AnswerUndoLastImport(const IQueryContext& plugin, const std::vector<std::u16string>&, const QueryLineSink& line) {
  // The undo's report lines go out first. The save after them makes the undo last on disk; if it
  // fails, the query fails after its lines have already been sent.
  for (const std::u16string& text : TakeBackLastImport(plugin.Folder(), [&plugin](std::u16string_view id) { return plugin.Translate(id); })) {
    line(text);
  }
  AnswerSave(plugin);
}

void AnswerAccountLine(std::u16string name, const WordTable& words, const std::string& file, const QueryLineSink& line) {
  // The store file's modification time stands for its last save. When stat fails (no file yet),
  // the date column is left empty, giving name, tab, two numbers, and a trailing tab.
  struct stat written {};
  const bool saved = ::stat(file.c_str(), &written) == 0;
  name += u'\t';
  name += Utf8ToUtf16OrEmpty(std::to_string(words.WordsWritten()) + "\t" + std::to_string(words.Size()) + "\t" +
                             (saved ? SortableLocalDateTime(written.st_mtime) : std::string()));
  line(name);
}

void AnswerAccounts(const IQueryContext& plugin, const std::vector<std::u16string>&, const QueryLineSink& line) {
  const std::string folder = plugin.Folder();
  // The totals come first and only when they hold words. The skip of protocol 0's _total in the
  // loop below keeps them from being listed twice.
  if (const WordTable* total = FindAccount(0, TotalAccount); total != nullptr && !total->Empty())
    AnswerAccountLine(std::u16string(TotalAccount), *total, ProtocolFolder(folder, 0) + StoreFileName(TotalAccount), line);
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    const AccountTable* accounts = ProtocolStores()[protocol].get();
    // A protocol with no loaded table has nothing to list.
    if (accounts == nullptr) continue;
    for (const auto& [key, words] : *accounts) {
      if ((protocol == 0 && key == TotalAccount) || words.Empty()) continue;
      // Lines are named "PROTOCOL/KEY" as RequireNamedAccount expects, so a listed name can be
      // passed back as an account argument.
      AnswerAccountLine(ProtocolName(protocol) + u"/" + key, words, ProtocolFolder(folder, protocol) + StoreFileName(key), line);
    }
  }
}

// Maps each query kind to its handler. AnswerHeadlessQuery searches it in order, so only the first
// entry of a kind listed twice would be reached. The array's size must equal the number of
// entries.
constexpr std::array<std::pair<intptr_t, QueryHandler>, 8> Handlers{{
    {HeadlessQueryKind::Timeline, &AnswerTimeline},
    {HeadlessQueryKind::MostUsedWords, &AnswerMostUsedWords},
    {HeadlessQueryKind::Insights, &AnswerInsights},
    {HeadlessQueryKind::ExportCsv, &AnswerExportCsv},
    {HeadlessQueryKind::Report, &AnswerReport},
    {HeadlessQueryKind::UndoLastImport, &AnswerUndoLastImport},
    {HeadlessQueryKind::Accounts, &AnswerAccounts},
    {HeadlessQueryKind::Save, &AnswerSave},
}};

}  // namespace

TNamedAccount RequireNamedAccount(std::u16string_view name) {
  // "_total" resolves whenever the totals table exists, even empty; callers judge emptiness
  // themselves.
  if (name == TotalAccount && FindAccount(0, TotalAccount) != nullptr) return {0, std::u16string(TotalAccount)};
  // Only the first slash splits the name, so a key may itself hold slashes. A name without a slash
  // skips the loop and throws.
  const size_t slash = name.find(u'/');
  for (uint8_t protocol = 0; slash != std::u16string::npos && protocol < ProtocolCount; ++protocol) {
    // Every protocol whose name matches is tried in turn, not just the first one.
    if (ProtocolName(protocol) != name.substr(0, slash)) continue;
    if (FindAccount(protocol, name.substr(slash + 1)) != nullptr) return {protocol, std::u16string(name.substr(slash + 1))};
  }
  throw std::runtime_error("No account " + Utf16ToUtf8(std::u16string(name)) + " in the store (write PROTOCOL/KEY or _total).");
}

void SetOverTime(ReportOptions& options, const TTimelineFile* timeline, std::optional<int32_t> from, std::optional<int32_t> to) {
  // Every field the section uses is reset first. A period's call after the all-time fill in
  // ReportOptionsNow therefore keeps none of the all-time values, and without a timeline the
  // section stays empty.
  options.Months.clear();
  options.UndatedWords.reset();
  options.MessagesByHour.clear();
  options.Growth.clear();
  options.Heaps.reset();
  if (timeline == nullptr) return;
  // One reading of the rows gives the months and the growth; against the store, as --timeline
  // does, a word with counts older than the timeline is new in no month.
  const TTimelineQuery query{0, std::u16string(TotalAccount), std::nullopt, TPeriodKind::Month, from, to, true};
  const std::shared_ptr<TTimelineReading> reading = ReadTimeline(timeline, query);
  const std::vector<TGrowthPoint> growth = GrowthOf(*reading);
  // The table is read against the stored totals, so a word counted before the timeline began is
  // not new in any month.
  const TTimelineTable table = TableOfReading(*reading, FindAccount(0, TotalAccount));
  for (const TPeriodRow& month : table.Periods)
    if (month.Words > 0) options.Months.push_back({month.Period, month.Words, month.Distinct, month.New});
  if (table.Undated) options.UndatedWords = table.Undated->Words;
  for (const TGrowthPoint& point : growth) options.Growth.emplace_back(point.Words, point.Distinct);
  // The Heaps pair is set only when FitHeaps returns a fit; otherwise it stays reset.
  if (const auto fit = FitHeaps(growth)) options.Heaps = std::pair{fit->Exponent, fit->Coefficient};
  // The hours are kept for all time only.
  if (!from && !to) {
    const auto hours = timeline->MessagesByHour(0, TotalAccount);
    options.MessagesByHour.assign(hours.begin(), hours.end());
  }
}

void SetOverTimeOfAllTime(ReportOptions& options) {
  const TTimelineFile* timeline = nullptr;
  try {
    // A timeline that cannot be opened throws ETimelineError; the catch lets the report be written
    // without its "over time" section.
    timeline = ReadableTimeline();
  } catch (const ETimelineError&) {
    // Already in the error log with its reason.
  }
  SetOverTime(options, timeline, std::nullopt, std::nullopt);
}

std::optional<ProtocolSlots> LimitReportToPeriod(ReportOptions& options, const TTimelineFile* timeline, std::optional<int32_t> from,
                                                 std::optional<int32_t> to) {
  ProtocolSlots inPeriod = PeriodStores(timeline, from, to);
  // No _total in slot 0 means the timeline dates no words in the period. The options are then left
  // as they were.
  if (!inPeriod[0] || !inPeriod[0]->contains(TotalAccount)) return std::nullopt;
  SetOverTime(options, timeline, from, to);
  options.OfPeriod = true;
  // Appends the period to the making time. A missing bound leaves its side blank, e.g. " ( – "
  // followed by the last day's text and ")" when only `to` is given.
  options.MadeAt += u" (" + (from ? PeriodText(*from, TPeriodKind::Day) : u"") + u" \u2013 " +
                    (to ? PeriodText(*to, TPeriodKind::Day) : u"") + u")";
  return inPeriod;
}

void AnswerHeadlessQuery(const IQueryContext& plugin, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line) {
  // The handler's answer is the query's answer. A kind with no entry falls through and throws with
  // its number.
  for (const auto& [handledKind, handler] : Handlers)
    if (handledKind == kind) return handler(plugin, arguments, line);
  throw std::runtime_error("Unknown query " + std::to_string(kind) + ".");
}

}  // namespace lexovar
