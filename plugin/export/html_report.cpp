// The report.
#include "plugin/export/html_report.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <span>
#include <vector>

#include "platform/user_file.h"
#include "plugin/common/texts.h"
#include "plugin/export/html_text.h"
#include "plugin/export/report_charts.h"
#include "plugin/export/report_over_time.h"
#include "plugin/insights/insights.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/store/protocols.h"
#include "plugin/store/word_ranking.h"

namespace lexovar {

namespace {

// System fonts only; one column below 40em; no backgrounds or scroll boxes on paper. A table cell
// breaks between words only, so that no column gets narrower than its longest word; a table
// wider than a phone scrolls sideways in its box.
constexpr std::string_view Style = R"(
:root{color-scheme:light}
body{font-family:system-ui,-apple-system,"Segoe UI",Roboto,sans-serif;color:#1d2330;background:#fff;margin:0 auto;max-width:68em;padding:1em 1.5em;line-height:1.4}
h1{font-size:1.7em;margin:.2em 0}h2{border-bottom:2px solid #3c6fb4;padding-bottom:.2em;margin-top:1.6em}h3{margin:.2em 0}
.made{color:#5a6272;margin-top:0}
.figures{display:flex;flex-wrap:wrap;gap:.8em;margin:0;padding:0}
.figures div{background:#eef3fa;border-radius:.4em;padding:.5em .9em;min-width:9em}
.figures dt{font-size:.85em;color:#4a5568}.figures dd{margin:0;font-size:1.5em;font-weight:600}
.richness{margin-top:.6em}.richness div{background:#f5f7fa;min-width:7em}.richness dd{font-size:1.15em}
.few dd{color:#8a93a3}h4{margin:.8em 0 .3em}.own .scroll{max-height:none}.note{color:#5a6272;font-size:.85em;margin:.3em 0}
.scroll{overflow-x:auto;max-height:32em;overflow-y:auto}
table{border-collapse:collapse;width:100%;font-size:.95em}
th,td{text-align:left;padding:.25em .5em;border-bottom:1px solid #dde3ec;overflow-wrap:break-word}
th{background:#f5f7fa;position:sticky;top:0}
td.n,th.n{text-align:right;font-variant-numeric:tabular-nums;white-space:nowrap}
.columns{display:grid;grid-template-columns:repeat(auto-fit,minmax(22em,1fr));gap:1em 2em;align-items:start}
.account{border-top:1px solid #dde3ec;padding-top:.6em;margin-top:1.2em}
.protocol{font-size:.75em;color:#fff;background:#3c6fb4;border-radius:.3em;padding:.1em .4em;margin-right:.4em;vertical-align:middle}
figure{margin:0}figcaption{font-weight:600;margin:.3em 0}
svg{max-width:100%;height:auto;font-size:12px;fill:#1d2330}
svg .bar{fill:#5b8fd6}svg .curve{fill:none;stroke:#c0504d;stroke-width:2}svg .axis{fill:none;stroke:#6b7280}
svg .tick{fill:#6b7280;font-size:10px}svg .hour{fill:#3c6fb4}svg .hour-none{fill:#eef1f5}
table.hours td,table.hours th{padding:.15em .3em;font-size:.85em}
ol.top{columns:4 10em;padding-left:2.5em;margin:.3em 0}ol.top .count{color:#6b7280;font-size:.85em;font-variant-numeric:tabular-nums}
@media (max-width:40em){body{padding:.6em}.columns{grid-template-columns:1fr}ol.top{columns:2}.figures div{min-width:40%}}
@media print{body{max-width:none;padding:0;font-size:10pt}.scroll{overflow:visible;max-height:none}th{position:static}
.figures div{background:none;border:1px solid #999}.account{break-inside:avoid}h2{break-after:avoid}a{color:inherit;text-decoration:none}}
)";

// What an account holds in all: the sum of its counts and the number of its words.
struct WordTotals {
  int64_t Written = 0;
  size_t Distinct = 0;
};

WordTotals TotalsOf(const WordTable& words) {
  WordTotals totals;
  // Counts below 1 (a damaged store) are no words, as in the insights window.
  for (const auto& [word, count] : words.InOrder()) totals.Written += std::max(count, 0);
  totals.Distinct = words.Size();
  return totals;
}

using FamilyForms = TFormList;  // a family's forms, read through its indices

// An account's words as the report lists them: every word as counted, or the families of its words
// as the insights window groups them.
struct ListedWords {
  const WordTable* Table = nullptr;
  TWordCounts InOrder;     // grouped lists only: the table's words, which the families view
  TWordFamilies Families;  // empty when not grouped

  bool Grouped() const { return Families.KeyText != nullptr; }
  // Words or families in the order of their words or keys, as the insights take them.
  TWordCounts Counted() const { return Grouped() ? Families.Words : Table->InOrder(); }
};

// The words of a table as the options list them. The total is grouped first, so that the
// accounts' words, nearly all of them the total's, are stemmed once for the whole report.
ListedWords ListedWordsOf(const WordTable& table, const ReportOptions& options) {
  if (!options.Grouping.Any()) return {&table, {}, {}};
  ListedWords listed{&table, table.InOrder(), {}};
  listed.Families = GroupWords(listed.InOrder, options.Grouping, options.LatinLanguage);
  return listed;
}

// The most used words or families, with each family's forms (none when not grouped).
struct TopWords {
  std::vector<RankedWord> Words;
  std::vector<FamilyForms> Forms;
};

TopWords MostUsedOf(const ListedWords& listed, size_t limit) {
  if (!listed.Grouped()) return {MostUsedWords(*listed.Table, limit), {}};
  TopWords top;
  for (const uint32_t family : FamiliesInUseOrder(listed.Families, nullptr, limit)) {
    top.Words.emplace_back(listed.Families.Shown[family], listed.Families.Words[family].second);
    top.Forms.push_back(listed.Families.FormsOf(family));
  }
  return top;
}

// The counts alone, most used first: all that the rank-frequency curve needs, and much cheaper to
// order than the words with them.
std::vector<int32_t> CountsMostFirst(const ListedWords& listed) {
  std::vector<int32_t> counts;
  const TWordCounts words = listed.Counted();
  counts.reserve(words.size());
  for (const auto& [word, count] : words) counts.push_back(count);
  std::sort(counts.begin(), counts.end(), std::greater<>());
  return counts;
}

// The insights window's richness figures that hold beside words written and distinct words.
struct RichnessFigure {
  std::u16string_view Name;
  std::optional<double> TRichness::*Value;
  const char* Format;
};
constexpr RichnessFigure RichnessFigures[] = {
    {LangId::InsTtr, &TRichness::TypeTokenRatio, "%.3f"}, {LangId::InsGuiraud, &TRichness::Guiraud, "%.2f"},
    {LangId::InsHerdan, &TRichness::Herdan, "%.3f"},      {LangId::InsYule, &TRichness::Yule, "%.1f"},
    {LangId::InsHonore, &TRichness::Honore, "%.0f"},
};

// The digits of `text` (an optional sign, digits, an optional "." and decimals) in the language's
// form: groups of three marked, the decimal mark in place of ".".
std::u16string LocalNumber(std::string_view text, const ReportOptions& options) {
  const size_t sign = text.starts_with('-') ? 1 : 0;
  const size_t point = std::min(text.find('.'), text.size());
  std::u16string local(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(sign));
  for (size_t digit = sign; digit < point; ++digit) {
    if (digit > sign && (point - digit) % 3 == 0) local += options.GroupMark;
    local += static_cast<char16_t>(text[digit]);
  }
  if (point < text.size()) local += options.DecimalMark;
  for (size_t digit = point + 1; digit < text.size(); ++digit) local += static_cast<char16_t>(text[digit]);
  return local;
}

std::u16string FigureText(const std::optional<double>& value, const char* format, const ReportOptions& options) {
  if (!value) return u"\u2013";
  char text[32];
  std::snprintf(text, sizeof text, format, *value);
  return LocalNumber(text, options);
}

// The account's key words against the total, each of its words or families looked up in the
// total's; a family is named by its most used form and brings its forms.
struct OwnWords {
  std::vector<TKeyWord> KeyWords;
  std::vector<FamilyForms> Forms;  // none when not grouped
};

OwnWords KeyWordsAgainst(const ListedWords& account, const ListedWords& total, int64_t totalWords) {
  const TWordCounts words = account.Counted();
  std::vector<int32_t> inTotal;
  inTotal.reserve(words.size());
  for (const auto& [word, count] : words) {
    if (total.Grouped()) {
      const size_t family = total.Families.FamilyOf(word);
      inTotal.push_back(family < total.Families.Words.size() ? total.Families.Words[family].second : 0);
      continue;
    }
    const int32_t* all = total.Table->Find(word);
    inTotal.push_back(all != nullptr ? *all : 0);
  }
  OwnWords own{KeyWordsOf(words, inTotal, totalWords, ReportKeyWords), {}};
  if (!account.Grouped()) return own;
  for (TKeyWord& key : own.KeyWords) {
    const size_t family = account.Families.FamilyOf(key.Word);
    key.Word = account.Families.Shown[family];
    own.Forms.push_back(account.Families.FormsOf(family));
  }
  return own;
}

// "Mon|Tue|…" as the seven names of the week, Monday first; a name missing is empty.
std::vector<std::u16string> WeekdayNames(std::u16string_view text) {
  std::vector<std::u16string> days(7);
  size_t day = 0;
  for (const char16_t unit : text) {
    if (unit != u'|') days[day] += unit;
    else if (++day == days.size()) break;
  }
  return days;
}

struct AccountSummary {
  uint8_t Protocol = 0;
  const std::u16string* Key = nullptr;
  const WordTable* Words = nullptr;
  WordTotals Totals;
};

bool HasMoreWords(const AccountSummary& a, const AccountSummary& b) {
  if (a.Totals.Written != b.Totals.Written) return a.Totals.Written > b.Totals.Written;
  if (a.Protocol != b.Protocol) return a.Protocol < b.Protocol;
  return *a.Key < *b.Key;
}

// Every account but the total and those left without words (cleared, an import taken back),
// those with the most words first.
std::vector<AccountSummary> AccountsByWords(const ProtocolSlots& stores) {
  std::vector<AccountSummary> accounts;
  for (size_t protocol = 0; protocol < stores.size(); ++protocol) {
    if (stores[protocol] == nullptr) continue;
    for (const auto& [key, words] : *stores[protocol]) {
      if ((protocol == 0 && key == TotalAccount) || words.Empty()) continue;
      accounts.push_back({static_cast<uint8_t>(protocol), &key, &words, TotalsOf(words)});
    }
  }
  std::sort(accounts.begin(), accounts.end(), HasMoreWords);
  return accounts;
}

const WordTable* TotalWords(const ProtocolSlots& stores) {
  if (stores[0] == nullptr) return nullptr;
  const auto found = stores[0]->find(TotalAccount);
  return found == stores[0]->end() ? nullptr : &found->second;
}

class ReportWriter {
 public:
  ReportWriter(const ProtocolSlots& stores, const ReportOptions& options) : FStores(stores), FOptions(options) {}

  std::string Write() {
    const std::vector<AccountSummary> accounts = AccountsByWords(FStores);
    const WordTable* total = TotalWords(FStores);
    if (total != nullptr) FTotal = ListedWordsOf(*total, FOptions);
    OpenDocument();
    Summary(accounts, total);
    if (total != nullptr) TopWordsOfAll();
    OverTime();
    DetailedAccounts(accounts, total);
    Out += "<footer><p class=\"made\">";
    Text(FormatText(T(LangId::ReportMadeBy), {Title, VersionText}));
    Out += "</p></footer></body></html>\n";
    return std::move(Out);
  }

 private:
  std::u16string T(std::u16string_view id) const { return FOptions.Translate(id); }
  void Text(std::u16string_view text) { AppendEscaped(text, Out); }
  void Tag(std::string_view open, std::u16string_view text, std::string_view close) {
    Out += open;
    Text(text);
    Out += close;
  }
  void Number(int64_t value) { Text(LocalNumber(std::to_string(value), FOptions)); }
  std::u16string NumberText(int64_t value) const { return LocalNumber(std::to_string(value), FOptions); }

  void OpenDocument() {
    Out += "<!DOCTYPE html>\n<html lang=\"";
    Text(T(LangId::ReportLanguage));
    Out += "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    Tag("<title>", T(LangId::ReportTitle), "</title>");
    Out += "<style>";
    Out += Style;
    Out += "</style></head><body><header>";
    Tag("<h1>", T(LangId::ReportTitle), "</h1>");
    Tag("<p class=\"made\">", FormatText(T(LangId::ReportMadeAt), {FOptions.MadeAt}), "</p>");
    Out += "</header>\n";
  }

  void Figure(std::u16string_view name, int64_t value) {
    Tag("<div><dt>", name, "</dt><dd>");
    Number(value);
    Out += "</dd></div>";
  }

  void Summary(const std::vector<AccountSummary>& accounts, const WordTable* total) {
    const WordTotals all = total != nullptr ? TotalsOf(*total) : WordTotals{};
    Out += "<section id=\"summary\">";
    Tag("<h2>", T(LangId::ReportSummary), "</h2><dl class=\"figures\">");
    Figure(T(LangId::ReportAccounts), static_cast<int64_t>(accounts.size()));
    Figure(T(LangId::ReportWritten), all.Written);
    Figure(T(LangId::ReportDistinct), static_cast<int64_t>(all.Distinct));
    Out += "</dl>";
    if (total != nullptr) Richness(FTotal);
    GroupingNote();
    if (!accounts.empty()) AccountTable(accounts);
    else Tag("<p>", T(LangId::ReportNoWords), "</p>");
    Out += "</section>\n";
  }

  // Which forms of a word count as one, when the user asked for families.
  void GroupingNote() {
    std::u16string note;
    if (FOptions.Grouping.Forms) note = T(LangId::GroupForms);
    if (FOptions.Grouping.Case) note += (note.empty() ? u"" : u"; ") + T(LangId::GroupCase);
    if (!note.empty()) Tag("<p class=\"note grouping\">", note, "</p>");
  }

  // A word as listed, after `openTag` (an element's start, its ">" left out); a family of more than
  // one form names its forms and their counts in a tool tip, as the windows do.
  void Word(std::string_view openTag, std::u16string_view word, const std::vector<FamilyForms>& forms, size_t index) {
    Out += openTag;
    if (index < forms.size() && forms[index].size() > 1) {
      std::u16string parts;
      for (const auto& [form, count] : forms[index]) {
        if (!parts.empty()) parts += u", ";
        parts += form;
        parts += u' ';
        parts += NumberText(count);
      }
      Tag(" title=\"", FormatText(T(LangId::InsFamilyForms), {parts}), "\"");
    }
    Out += '>';
    Text(word);
  }

  // The richness figures of the insights window, greyed with the window's note below 1,000 words.
  void Richness(const ListedWords& words) {
    const TRichness richness = RichnessOf(words.Counted());
    Out += richness.TooFewWords() ? "<dl class=\"figures richness few\">" : "<dl class=\"figures richness\">";
    for (const RichnessFigure& figure : RichnessFigures) {
      Tag("<div><dt>", T(figure.Name), "</dt><dd>");
      Tag("", FigureText(richness.*figure.Value, figure.Format, FOptions), "</dd></div>");
    }
    Out += "</dl>";
    if (richness.TooFewWords()) Tag("<p class=\"note\">", T(LangId::InsFewWords), "</p>");
  }

  // The insights window's key words: what the account uses more than all the others together.
  void Own(const OwnWords& own) {
    const std::vector<TKeyWord>& keys = own.KeyWords;
    if (keys.empty()) return;
    Out += "<div class=\"own\">";
    Tag("<h4>", T(LangId::InsKeyWords), "</h4><div class=\"scroll\"><table class=\"own-words\"><thead><tr>");
    Tag("<th>", T(LangId::Word), "</th>");
    Tag("<th class=\"n\">", T(LangId::InsHere), "</th>");
    Tag("<th class=\"n\">", T(LangId::InsElsewhere), "</th><th class=\"n\">G\xC2\xB2</th></tr></thead><tbody>");
    for (size_t i = 0; i < keys.size(); ++i) {
      const TKeyWord& key = keys[i];
      Word("<tr><td class=\"word\"", key.Word, own.Forms, i);
      Out += "</td>";
      Tag("<td class=\"n\">", NumberText(key.AccountCount), "</td>");
      Tag("<td class=\"n\">", NumberText(key.ReferenceCount), "</td>");
      Tag("<td class=\"n\">", FigureText(key.G2, "%.1f", FOptions), "</td></tr>");
    }
    Tag("</tbody></table></div><p class=\"note\">", T(LangId::InsKeyNote), "</p></div>");
  }

  void AccountTable(const std::vector<AccountSummary>& accounts) {
    Out += "<div class=\"scroll\"><table class=\"accounts\"><thead><tr><th class=\"n\">№</th>";
    Tag("<th>", T(LangId::ReportProtocol), "</th>");
    Tag("<th>", T(LangId::ReportAccount), "</th>");
    Tag("<th class=\"n\">", T(LangId::ReportWritten), "</th>");
    Tag("<th class=\"n\">", T(LangId::ReportDistinct), "</th></tr></thead><tbody>\n");
    for (size_t i = 0; i < accounts.size(); ++i) {
      const AccountSummary& account = accounts[i];
      Out += "<tr><td class=\"n\">";
      Number(static_cast<int64_t>(i + 1));
      Tag("</td><td>", ProtocolName(account.Protocol), "</td><td>");
      if (i < FOptions.DetailedAccounts) {
        Out += "<a href=\"#account-" + std::to_string(i + 1) + "\">";
        Text(*account.Key);
        Out += "</a>";
      } else {
        Text(*account.Key);
      }
      Out += "</td><td class=\"n\">";
      Number(account.Totals.Written);
      Out += "</td><td class=\"n\">";
      Number(static_cast<int64_t>(account.Totals.Distinct));
      Out += "</td></tr>\n";
    }
    Out += "</tbody></table></div>";
  }

  // The months' figures and the hours of the messages, as the timeline dates them; a note for the
  // words counted before it, in place of empty charts when no word is dated.
  void OverTime() {
    const bool hours =
        std::any_of(FOptions.MessagesByHour.begin(), FOptions.MessagesByHour.end(), [](int64_t messages) { return messages > 0; });
    if (FOptions.Months.empty() && !FOptions.UndatedWords && !hours) return;
    Out += "<section id=\"over-time\">";
    Tag("<h2>", T(LangId::ReportOverTime), "</h2>");
    if (FOptions.UndatedWords)
      Tag("<p class=\"note undated\">", FormatText(T(LangId::InsUndatedNote), {NumberText(*FOptions.UndatedWords)}), "</p>");
    if (!FOptions.Months.empty()) Months();
    // One day makes no curve.
    if (FOptions.Growth.size() >= 2) {
      const std::u16string growth = T(LangId::InsGrowthChart);
      Out += "<figure class=\"chart-growth\">";
      Tag("<figcaption>", growth, "</figcaption>");
      Out += GrowthChart(FOptions.Growth, FOptions.Heaps, growth);
      if (FOptions.Heaps)
        Tag("<p class=\"note\">",
            FormatText(T(LangId::InsHeapsNote), {FigureText(FOptions.Heaps->first, "%.2f", FOptions),
                                                 FigureText(FOptions.Heaps->second, "%.2f", FOptions)}),
            "</p>");
      Out += "</figure>";
    }
    if (FOptions.OfPeriod) Tag("<p class=\"note hours\">", T(LangId::ReportHoursAllTime), "</p>");
    else if (hours) Hours();
    Out += "</section>\n";
  }

  void MonthsChart(const char* name, std::u16string_view caption, int64_t ReportPeriod::*figure) {
    Out += "<figure class=\"";
    Out += name;
    Out += "\">";
    Tag("<figcaption>", caption, "</figcaption>");
    Out += PeriodBarsChart(FOptions.Months, figure, caption);
    Out += "</figure>";
  }

  // Words, distinct words and new words per month, drawn and in a table.
  void Months() {
    MonthsChart("chart-months", T(LangId::ReportChartMonths), &ReportPeriod::Words);
    Out += "<div class=\"columns\">";
    MonthsChart("chart-distinct", T(LangId::ReportChartDistinct), &ReportPeriod::Distinct);
    MonthsChart("chart-new", T(LangId::ReportChartNew), &ReportPeriod::New);
    Out += "</div><div class=\"scroll\"><table class=\"months\"><thead><tr>";
    Tag("<th>", T(LangId::ReportMonth), "</th>");
    Tag("<th class=\"n\">", T(LangId::ReportWritten), "</th>");
    Tag("<th class=\"n\">", T(LangId::ReportDistinct), "</th>");
    Tag("<th class=\"n\">", T(LangId::InsNewWords), "</th></tr></thead><tbody>\n");
    for (const ReportPeriod& month : FOptions.Months) {
      Tag("<tr><td>", month.Period, "</td>");
      for (const int64_t figure : {month.Words, month.Distinct, month.New}) Tag("<td class=\"n\">", NumberText(figure), "</td>");
      Out += "</tr>\n";
    }
    Out += "</tbody></table></div>";
  }

  // When the messages were written: the map, and its figures in a table (no figure where none).
  void Hours() {
    const std::u16string caption = T(LangId::InsHoursChart);
    const std::vector<std::u16string> days = WeekdayNames(T(LangId::ReportWeekdays));
    Out += "<figure class=\"chart-hours\">";
    Tag("<figcaption>", caption, "</figcaption>");
    Out += HoursChart(FOptions.MessagesByHour, days, caption);
    Out += "</figure><div class=\"scroll\"><table class=\"hours\"><thead><tr><th></th>";
    for (int hour = 0; hour < 24; ++hour) Out += "<th class=\"n\">" + std::to_string(hour) + "</th>";
    Out += "</tr></thead><tbody>\n";
    for (size_t day = 0; day < days.size(); ++day) {
      Tag("<tr><th scope=\"row\">", days[day], "</th>");
      for (size_t hour = 0; hour < 24; ++hour) {
        const size_t index = day * 24 + hour;
        const int64_t messages = index < FOptions.MessagesByHour.size() ? FOptions.MessagesByHour[index] : 0;
        Tag("<td class=\"n\">", messages > 0 ? NumberText(messages) : u"", "</td>");
      }
      Out += "</tr>\n";
    }
    Out += "</tbody></table></div>";
  }

  void TopWordsOfAll() {
    const TopWords top = MostUsedOf(FTotal, ReportTopWords);
    Out += "<section id=\"top-words\">";
    Tag("<h2>", FormatText(T(LangId::ReportTopOfAll), {IntToText(static_cast<int64_t>(top.Words.size()))}), "</h2>");
    Out += "<ol class=\"top\">";
    for (size_t i = 0; i < top.Words.size(); ++i) {
      Word("<li><span class=\"word\"", top.Words[i].first, top.Forms, i);
      Out += "</span> <span class=\"count\">";
      Number(top.Words[i].second);
      Out += "</span></li>";
    }
    Out += "</ol>";
    Charts(FTotal, top.Words);
    Out += "</section>\n";
  }

  // `ranked` holds at least the words that the bar chart shows.
  void Charts(const ListedWords& words, std::span<const RankedWord> ranked) {
    const std::span<const RankedWord> top = ranked.first(std::min(ranked.size(), ReportChartWords));
    const std::u16string topCaption = FormatText(T(LangId::ReportChartTop), {IntToText(static_cast<int64_t>(top.size()))});
    const std::u16string curveCaption = T(LangId::ReportChartCurve);
    Out += "<div class=\"columns\"><figure class=\"chart-top\">";
    Tag("<figcaption>", topCaption, "</figcaption>");
    Out += TopWordsChart(top, topCaption);
    Out += "</figure><figure class=\"chart-curve\">";
    Tag("<figcaption>", curveCaption, "</figcaption>");
    const std::u16string rank = T(LangId::ReportRank);
    const std::u16string used = T(LangId::Used);
    Out += RankFrequencyChart(CountsMostFirst(words), {curveCaption, rank, used});
    Out += "</figure></div>";
  }

  void DetailedAccounts(const std::vector<AccountSummary>& accounts, const WordTable* total) {
    const size_t shown = std::min(FOptions.DetailedAccounts, accounts.size());
    if (shown == 0) return;
    Out += "<section id=\"accounts\">";
    Tag("<h2>", FormatText(T(LangId::ReportTopAccounts), {IntToText(static_cast<int64_t>(shown))}), "</h2>\n");
    const int64_t totalWords = total != nullptr ? TotalsOf(*total).Written : 0;
    for (size_t i = 0; i < shown; ++i) Account(accounts[i], i + 1, total, totalWords);
    Out += "</section>\n";
  }

  void Account(const AccountSummary& account, size_t place, const WordTable* total, int64_t totalWords) {
    Out += "<article class=\"account\" id=\"account-" + std::to_string(place) + "\"><h3>";
    Tag("<span class=\"protocol\">", ProtocolName(account.Protocol), "</span>");
    Tag("<span class=\"name\">", *account.Key, "</span></h3><p>");
    Text(FormatText(T(LangId::ReportAccountLine), {NumberText(account.Totals.Written),
                                                    NumberText(static_cast<int64_t>(account.Totals.Distinct))}));
    Out += "</p>";
    const ListedWords words = ListedWordsOf(*account.Words, FOptions);
    Richness(words);
    Charts(words, MostUsedOf(words, ReportChartWords).Words);
    if (total != nullptr) Own(KeyWordsAgainst(words, FTotal, totalWords));
    Out += "</article>\n";
  }

  const ProtocolSlots& FStores;
  const ReportOptions& FOptions;
  ListedWords FTotal;  // the total's words or families, when there is a total
  std::string Out;
};

}  // namespace

std::string ReportHtml(const ProtocolSlots& stores, const ReportOptions& options) {
  return ReportWriter(stores, options).Write();
}

void WriteReport(const std::string& path, const ProtocolSlots& stores, const ReportOptions& options) {
  WriteUserFile(path, ReportHtml(stores, options));
}

}  // namespace lexovar
