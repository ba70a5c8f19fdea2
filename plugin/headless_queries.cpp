// The plug-in's answers to a host's headless queries (message 901): one handler per query kind,
// each reading the loaded stores and writing its answer line by line.
#include "plugin/headless_queries.h"

#include <array>
#include <stdexcept>

#include "plugin/common/texts.h"
#include "plugin/export/csv_file.h"
#include "plugin/export/html_report.h"
#include "plugin/host_api.h"
#include "plugin/import/last_import_undo.h"
#include "plugin/insights/common_words.h"
#include "plugin/insights/insights_lines.h"
#include "plugin/plugin_object.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_ranking.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/timeline_periods.h"
#include "platform/unicode_case.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

using QueryHandler = void (*)(const TQipPlugin& plugin, const std::vector<std::u16string>& arguments,
                              const QueryLineSink& line);

// Returns a reference into `arguments`, which must outlive its use; a missing argument throws
// "Missing " plus `what`, such as "Missing the account.", a text meant for the user.
const std::u16string& RequireArgument(const std::vector<std::u16string>& arguments, size_t index, const char* what) {
  if (index >= arguments.size()) throw std::runtime_error(std::string("Missing ") + what + ".");
  return arguments[index];
}

// The totals are account 0 under TotalAccount. When they are missing or hold no words this throws,
// so queries on an empty store end in an error rather than an empty answer.
const WordTable& RequireTotals() {
  const WordTable* total = FindAccount(0, TotalAccount);
  if (total == nullptr || total->Empty()) throw std::runtime_error("No words counted yet.");
  return *total;
}

void AnswerMostUsedWords(const TQipPlugin&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  int32_t count = 0;
  // Text that is not a number, zero and negative numbers are all rejected before the ranking is
  // asked for.
  if (!ParseInt32(RequireArgument(arguments, 0, "the number of words"), count) || count <= 0)
    throw std::runtime_error("The number of words is not a positive number.");
  for (const auto& [word, used] : MostUsedWords(RequireTotals(), static_cast<size_t>(count))) {
    std::u16string text(word);
    text += u'\t';
    text += IntToText(used);
    line(text);
  }
}

// "PROTOCOL/KEY" as the store names it (the key cannot hold "/"), or "_total": the protocol, the
// key and the account's words.
struct TNamedAccount {
  uint8_t Protocol;
  // Views either the name given to RequireNamedAccount or TotalAccount, and Words refers into the
  // store, so the record is valid only while both live.
  std::u16string_view Key;
  const WordTable& Words;
};

// The name is split at its first slash: the part before must equal a protocol's name, and the rest
// is looked up as a key under it. A name without a slash skips the loop and throws, as does one
// whose protocol or key is unknown.
TNamedAccount RequireNamedAccount(const std::u16string& name) {
  if (name == TotalAccount) return {0, TotalAccount, RequireTotals()};
  const size_t slash = name.find(u'/');
  for (uint8_t protocol = 0; slash != std::u16string::npos && protocol < ProtocolCount; ++protocol) {
    if (ProtocolName(protocol) != std::u16string_view(name).substr(0, slash)) continue;
    const std::u16string_view key = std::u16string_view(name).substr(slash + 1);
    if (const WordTable* words = FindAccount(protocol, key)) return {protocol, key, *words};
  }
  throw std::runtime_error("No account " + Utf16ToUtf8(name) + " in the store (write PROTOCOL/KEY or _total).");
}

const WordTable& RequireAccount(const std::u16string& name) { return RequireNamedAccount(name).Words; }

void AnswerInsights(const TQipPlugin& plugin, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const WordTable& account = RequireAccount(RequireArgument(arguments, 0, "the account"));
  const WordTable& total = RequireTotals();
  TWordCounts accountWords = account.InOrder();
  // When the account is the totals, comparing addresses avoids copying the same table twice, and
  // the account's words stand in for the totals as well.
  TWordCounts totalWords = &account == &total ? TWordCounts() : total.InOrder();
  if (plugin.Settings().HideCommonWords) {
    // With the setting on, common words are removed from both lists; when reading the common-words
    // file yields nothing, both stay unfiltered.
    if (const auto common = ReadCommonWordsOrLog(plugin.Folder() + std::string(CommonWordsFileName))) {
      accountWords = common->Without(accountWords);
      totalWords = common->Without(totalWords);
    }
  }
  const TInsights insights = InsightsOf(accountWords, &account == &total ? accountWords : totalWords);
  for (const std::u16string& text : InsightsLines(insights)) line(text);
}

// A file the plug-in writes: "-" stands for the answer's lines, which only some answers have.
std::string RequireFileName(const std::vector<std::u16string>& arguments) {
  // An empty name is rejected here; "-" passes through unchanged for the handlers that answer in
  // lines.
  const std::u16string& name = RequireArgument(arguments, 0, "the file name");
  if (name.empty()) throw std::runtime_error("The file name is empty or not UTF-8.");
  return Utf16ToUtf8(name);
}

void AnswerExportCsv(const TQipPlugin&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const std::string file = RequireFileName(arguments);
  // Without a second argument the totals are exported; asking MostUsedWords for Size() words ranks
  // every word of the account.
  const WordTable& words = RequireAccount(arguments.size() > 1 ? arguments[1] : std::u16string(TotalAccount));
  const std::vector<RankedWord> rows = MostUsedWords(words, words.Size());
  if (file == "-") return ForEachCsvLine(rows, line);
  WriteCsvFile(file, rows);
}

void AnswerReport(const TQipPlugin& plugin, const std::vector<std::u16string>& arguments, const QueryLineSink&) {
  const std::string file = RequireFileName(arguments);
  // Starts from ReportOptions' default count, so only a second argument overrides it; 0 is
  // accepted, while negative or non-numeric text is not.
  int32_t accounts = static_cast<int32_t>(ReportOptions{}.DetailedAccounts);
  if (arguments.size() > 1 && (!ParseInt32(arguments[1], accounts) || accounts < 0))
    throw std::runtime_error("The number of accounts is not a number of 0 or more.");
  WriteReport(file, ProtocolStores(), plugin.ReportOptionsNow(static_cast<size_t>(accounts)));
}

std::optional<std::u16string> OptionalArgument(const std::vector<std::u16string>& arguments, size_t index) {
  // An empty argument counts as left out, so a host can skip a middle one, for example giving a
  // first date without a word or period.
  if (index >= arguments.size() || arguments[index].empty()) return std::nullopt;
  return arguments[index];
}

std::optional<int32_t> OptionalDate(const std::vector<std::u16string>& arguments, size_t index, bool last) {
  const auto text = OptionalArgument(arguments, index);
  if (!text) return std::nullopt;
  const auto day = DayOfDateText(*text, last);
  if (!day) throw std::runtime_error("The date " + Utf16ToUtf8(*text) + " is not YYYY-MM-DD, YYYY-MM or YYYY.");
  return day;
}

void AnswerTimeline(const TQipPlugin&, const std::vector<std::u16string>& arguments, const QueryLineSink& line) {
  const TNamedAccount account = RequireNamedAccount(RequireArgument(arguments, 0, "the account"));
  TTimelineQuery query{account.Protocol, std::u16string(account.Key)};
  // Words are counted with an upper-case first letter.
  query.Word = OptionalArgument(arguments, 1);
  // Only the first UTF-16 unit is raised, so "hello" is looked up as "Hello"; OptionalArgument
  // never returns an empty word, so index 0 exists.
  if (query.Word) (*query.Word)[0] = UpperUnit((*query.Word)[0]);
  if (const auto by = OptionalArgument(arguments, 2)) {
    // Without this argument the period stays whatever TTimelineQuery starts with.
    const auto kind = PeriodKindNamed(*by);
    if (!kind) throw std::runtime_error("The period is not day, week, month or year.");
    query.By = *kind;
  }
  query.From = OptionalDate(arguments, 3, false);
  query.To = OptionalDate(arguments, 4, true);
  for (const std::u16string& text : TimelineLines(OpenedTimeline(), &account.Words, query)) line(text);
}

void AnswerUndoLastImport(const TQipPlugin& plugin, const std::vector<std::u16string>&, const QueryLineSink& line) {
  // Texts of the undo are passed through the plug-in's Translate; the stores are saved only after
  // every line has been sent, and not at all when the undo throws.
  for (const std::u16string& text : TakeBackLastImport([&plugin](std::u16string_view id) { return plugin.Translate(id); })) {
    line(text);
  }
  SaveStores(plugin.Folder());
}

// AnswerHeadlessQuery searches these pairs in order, and the first whose kind matches answers the
// query.
constexpr std::array<std::pair<intptr_t, QueryHandler>, 7> Handlers{{
    {HeadlessQueryKind::Timeline, &AnswerTimeline},
    {HeadlessQueryKind::MostUsedWords, &AnswerMostUsedWords},
    {HeadlessQueryKind::Insights, &AnswerInsights},
    {HeadlessQueryKind::ExportCsv, &AnswerExportCsv},
    {HeadlessQueryKind::Report, &AnswerReport},
    {HeadlessQueryKind::UndoLastImport, &AnswerUndoLastImport},
}};

}  // namespace

void AnswerHeadlessQuery(const TQipPlugin& plugin, intptr_t kind, const std::vector<std::u16string>& arguments,
                         const QueryLineSink& line) {
  // Returning the void handler's call ends the search at the first match; when nothing matches,
  // the error names the query's number.
  for (const auto& [handledKind, handler] : Handlers)
    if (handledKind == kind) return handler(plugin, arguments, line);
  throw std::runtime_error("Unknown query " + std::to_string(kind) + ".");
}

}  // namespace lexovar
