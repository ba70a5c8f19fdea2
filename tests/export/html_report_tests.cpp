// The HTML report read back by an HTML parser: sections, numbers, escaping and language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/utf.h"
#include "plugin/export/html_report.h"
#include "plugin/l10n/translations.h"
#include "tests/support/html_reader.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Texts = std::vector<std::string>;

// Three accounts whose names and words a browser would take for markup if they were not escaped.
ProtocolSlots FixtureStores() {
  ProtocolSlots stores;
  auto put = [&stores](uint8_t protocol, const std::u16string& key,
                       std::vector<std::pair<std::u16string_view, int32_t>> words) {
    if (stores[protocol] == nullptr) stores[protocol] = std::make_unique<AccountTable>();
    WordTable& table = (*stores[protocol])[key];
    for (auto [word, count] : words) table.Set(word, count);
  };
  put(2, u"12345 - Nick", {{u"hello", 5}, {u"<b>x</b>", 3}, {u"\"x,y\"", 2}});
  put(3, u"me@x.org & <i>y</i>", {{u"hi", 20}});
  put(6, u"Book club", {{u"w", 1}});
  put(0, u"_total", {{u"hello", 5}, {u"<b>x</b>", 3}, {u"\"x,y\"", 2}, {u"hi", 20}, {u"w", 1}});
  return stores;
}

class HtmlReport : public testing::Test {
 protected:
  HtmlReport() { FTranslations.Open(LEXOVAR_SOURCE_DIR "/data/Translations.ini"); }

  std::string Report(const ProtocolSlots& stores, size_t detailed, std::u16string_view language = u"ENGLISH") {
    FTranslations.SetLanguage(language);
    ReportOptions options{detailed, [this](std::u16string_view id) { return FTranslations.Translate(id); },
                          u"2026-12-13 04:00"};
    return ReportHtml(stores, options);
  }

  TTranslations FTranslations;
};

TEST_F(HtmlReport, ShowsSummaryTopWordsAndTheAccountsWithMostWords) {
  const std::string html = Report(FixtureStores(), 2);
  const test::HtmlDocument page(html);
  ASSERT_TRUE(page.Parsed());
  EXPECT_EQ(page.Texts("/html/@lang"), Texts{"en"});
  EXPECT_EQ(page.Texts("//h1"), Texts{"Lexovar II: the words you wrote"});
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"3", "31", "5"}));
  // The insights window's richness figures of the total: N 31, V 5, one word used once.
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[2]//dt"),
            (Texts{"Type–token ratio", "Guiraud's R", "Herdan's C", "Yule's K", "Honoré's R"}));
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[2]//dd"), (Texts{"0.161", "0.90", "0.469", "4245.6", "429"}));
  EXPECT_EQ(page.Count("//section[@id='summary']/p[@class='note']"), 1u) << "fewer than 1,000 words";
  EXPECT_EQ(page.Count("//article[@id='account-2']/dl[contains(@class, 'richness')]/div"), 5u);
  EXPECT_EQ(page.Texts("//table[@class='accounts']/tbody/tr/td[3]"),
            (Texts{"me@x.org & <i>y</i>", "12345 - Nick", "Book club"}));
  EXPECT_EQ(page.Texts("//table[@class='accounts']/tbody/tr/td[4]"), (Texts{"20", "10", "1"}));
  EXPECT_EQ(page.Texts("//table[@class='accounts']/tbody/tr/td[5]"), (Texts{"1", "3", "1"}));
  // Only the accounts that have a section of their own link to it.
  EXPECT_EQ(page.Texts("//table[@class='accounts']//a/@href"), (Texts{"#account-1", "#account-2"}));
  EXPECT_EQ(page.Texts("//section[@id='top-words']//li/span[@class='word']"),
            (Texts{"hi", "hello", "<b>x</b>", "\"x,y\"", "w"}));
  EXPECT_EQ(page.Texts("//section[@id='top-words']//li/span[@class='count']"), (Texts{"20", "5", "3", "2", "1"}));
  EXPECT_EQ(page.Texts("//article/h3/span[@class='name']"), (Texts{"me@x.org & <i>y</i>", "12345 - Nick"}));
  EXPECT_EQ(page.Texts("//article[@id='account-2']/p[1]"), Texts{"10 words written, 3 of them distinct."});
  // The top-words chart of an account: one bar and one label per word, most used first.
  EXPECT_EQ(page.Count("//article[@id='account-2']//figure[@class='chart-top']//rect"), 3u);
  EXPECT_EQ(page.Texts("//article[@id='account-2']//figure[@class='chart-top']//g/text[1]"),
            (Texts{"hello", "<b>x</b>", "\"x,y\""}));
  EXPECT_EQ(page.Count("//article[@id='account-2']//figure[@class='chart-curve']//polyline"), 1u);
  // Its own words: the insights window's key words against all other accounts, none used elsewhere;
  // "x,y" (2 of 10 words: G2 = 4 ln 3.1 = 4.53) falls short of the 5.73 that three words ask for.
  Texts own = page.Texts("//article[@id='account-2']//table[@class='own-words']/tbody/tr/td[1]");
  std::sort(own.begin(), own.end());
  EXPECT_EQ(own, (Texts{"<b>x</b>", "hello"}));
  EXPECT_EQ(page.Texts("//article[@id='account-2']//table[@class='own-words']/tbody/tr/td[3]"), (Texts{"0", "0"}));
}

// An account left without words (cleared, or an import taken back) is no account with the most
// words: it is neither counted in the summary nor listed.
TEST_F(HtmlReport, LeavesOutAccountsWithoutWords) {
  ProtocolSlots stores = FixtureStores();
  (*stores[6])[u"Emptied"];
  const test::HtmlDocument page(Report(stores, 5));
  ASSERT_TRUE(page.Parsed());
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"3", "31", "5"}));
  EXPECT_EQ(page.Texts("//table[@class='accounts']/tbody/tr/td[3]"),
            (Texts{"me@x.org & <i>y</i>", "12345 - Nick", "Book club"}));
  EXPECT_EQ(page.Count("//article"), 3u);
}

TEST_F(HtmlReport, NamesAndWordsStayTextAndNothingIsFetched) {
  const std::string html = Report(FixtureStores(), 50);
  const test::HtmlDocument page(html);
  ASSERT_TRUE(page.Parsed());
  // libxml2 reads HTML 4 and names each HTML 5 and SVG element it meets; anything else is a fault.
  for (const std::string& error : page.Errors())
    EXPECT_TRUE(error.find("Tag ") != std::string::npos && error.find(" invalid") != std::string::npos) << error;
  EXPECT_EQ(page.Count("//b | //i"), 0u);
  EXPECT_EQ(page.Count("//script | //link | //iframe | //img | //object | //@src"), 0u);
  for (const std::string& target : page.Texts("//@href")) EXPECT_EQ(target.substr(0, 9), "#account-");
  EXPECT_EQ(html.find("url("), std::string::npos);
  EXPECT_EQ(html.find("@import"), std::string::npos);
  EXPECT_EQ(page.Count("//article"), 3u);
  EXPECT_EQ(page.Count("//meta[@name='viewport']"), 1u);
  EXPECT_NE(html.find("@media print"), std::string::npos);
}

// The timeline's figures worked by hand: Mon 30 Dec 2024 10:00 "apple banana apple", Thu 2 Jan
// 2025 11:00 "banana cherry" and 11:30 "cherry": a bar per month of each figure with a tooltip
// naming month and value, the same in a table, and the hours as a map and a table, in the
// report's language. No section without dated words.
TEST_F(HtmlReport, ShowsWordsOverTimeWhenTheTimelineDatesThem) {
  EXPECT_EQ(test::HtmlDocument(Report(FixtureStores(), 1)).Count("//section[@id='over-time']"), 0u);
  struct TLanguage {
    std::u16string_view Name;
    Texts Headings, Hours;
  };
  const TLanguage languages[] = {
      {u"ENGLISH", {"Month", "Words written", "Distinct words", "New words (first used ever)"}, {"Mon 10:00 1", "Thu 11:00 2"}},
      {u"RUSSIAN", {"Месяц", "Написано слов", "Разных слов", "Новые слова (впервые)"}, {"Пн 10:00 1", "Чт 11:00 2"}},
  };
  for (const TLanguage& language : languages) {
    FTranslations.SetLanguage(language.Name);
    ReportOptions options{1, [this](std::u16string_view id) { return FTranslations.Translate(id); }, u"2026-12-13 04:00"};
    options.Months = {{u"2024-12", 3, 2, 2}, {u"2025-01", 3, 2, 1}};
    options.MessagesByHour.assign(168, 0);
    options.MessagesByHour[10] = 1;           // Monday 10:00
    options.MessagesByHour[3 * 24 + 11] = 2;  // Thursday 11:00
    const test::HtmlDocument page(ReportHtml(FixtureStores(), options));
    ASSERT_TRUE(page.Parsed());
    EXPECT_EQ(page.Texts("//figure[@class='chart-months']//g/title"), (Texts{"2024-12 3", "2025-01 3"}));
    EXPECT_EQ(page.Texts("//figure[@class='chart-distinct']//g/title"), (Texts{"2024-12 2", "2025-01 2"}));
    EXPECT_EQ(page.Texts("//figure[@class='chart-new']//g/title"), (Texts{"2024-12 2", "2025-01 1"}));
    EXPECT_EQ(page.Count("//section[@id='over-time']//figure/*[local-name()='svg']/*[local-name()='title']"), 4u);
    EXPECT_EQ(page.Texts("//table[@class='months']//th"), language.Headings);
    EXPECT_EQ(page.Texts("//table[@class='months']/tbody/tr[2]/td"), (Texts{"2025-01", "3", "2", "1"}));
    EXPECT_EQ(page.Count("//figure[@class='chart-hours']//*[local-name()='rect']"), 168u);
    const std::string busyCells = "//figure[@class='chart-hours']//*[local-name()='g'][*[local-name()='rect'][@class='hour']]";
    EXPECT_EQ(page.Texts(busyCells + "/*[local-name()='title']"), language.Hours);
    EXPECT_EQ(page.Texts("//figure[@class='chart-hours']//*[local-name()='rect'][@class='hour']/@fill-opacity"), (Texts{"0.57", "1.00"}));
    EXPECT_EQ(page.Texts("//table[@class='hours']/tbody/tr[4]/td[12]"), Texts{"2"}) << "Thursday 11:00";
    EXPECT_EQ(page.Count("//table[@class='hours']/tbody/tr/td[normalize-space()]"), 2u) << "no figure where no message";
    EXPECT_EQ(page.Count("//p[contains(@class, 'undated')] | //p[contains(@class, 'hours')]"), 0u);
  }

  FTranslations.SetLanguage(u"ENGLISH");
  ReportOptions options{1, [this](std::u16string_view id) { return FTranslations.Translate(id); }, u"2026-12-13 04:00"};
  options.Months = {{u"2025-01", 30}};
  options.Growth = {{1, 1}, {4, 2}, {16, 4}};
  options.Heaps = std::pair{0.5, 1.0};
  const test::HtmlDocument grown(ReportHtml(FixtureStores(), options));
  const Texts line = grown.Texts("//figure[@class='chart-growth']//*[local-name()='polyline']/@points");
  ASSERT_EQ(line.size(), 1u);
  EXPECT_EQ(std::count(line[0].begin(), line[0].end(), ' '), 2) << "three points: " << line[0];
  EXPECT_EQ(grown.Count("//figure[@class='chart-growth']//*[local-name()='line']"), 1u) << "the fitted law";
  const Texts note = grown.Texts("//figure[@class='chart-growth']/p");
  ASSERT_EQ(note.size(), 1u);
  EXPECT_NE(note[0].find("β = 0.50 and K = 1.00"), std::string::npos) << note[0];
  EXPECT_EQ(grown.Count("//figure[@class='chart-hours']"), 0u) << "no messages, no map";
}

// Words counted before the timeline are said, in place of empty charts when none is dated; a
// period's report says why it has no hours.
TEST_F(HtmlReport, NotesUndatedWordsAndAPeriodsMissingHours) {
  FTranslations.SetLanguage(u"ENGLISH");
  ReportOptions undated{1, [this](std::u16string_view id) { return FTranslations.Translate(id); }, u"now", u".", u","};
  undated.UndatedWords = 1234;
  const test::HtmlDocument page(ReportHtml(FixtureStores(), undated));
  EXPECT_EQ(page.Texts("//section[@id='over-time']/p[contains(@class, 'undated')]"),
            Texts{"1,234 words were counted before their dates were kept: they are left out of the periods."});
  EXPECT_EQ(page.Count("//section[@id='over-time']//figure | //section[@id='over-time']//table"), 0u);

  ReportOptions period{1, [this](std::u16string_view id) { return FTranslations.Translate(id); }, u"now"};
  period.Months = {{u"2025-01", 3, 2, 1}};
  period.OfPeriod = true;
  const test::HtmlDocument ofPeriod(ReportHtml(FixtureStores(), period));
  EXPECT_EQ(ofPeriod.Count("//section[@id='over-time']/p[contains(@class, 'hours')]"), 1u);
  EXPECT_EQ(ofPeriod.Count("//figure[@class='chart-hours'] | //table[@class='hours']"), 0u);
}

TEST_F(HtmlReport, SpeaksTheUsersLanguage) {
  const test::HtmlDocument page(Report(FixtureStores(), 1, u"RUSSIAN"));
  EXPECT_EQ(page.Texts("/html/@lang"), Texts{"ru"});
  EXPECT_EQ(page.Texts("//h1"), Texts{"Lexovar II: ваши слова"});
  EXPECT_EQ(page.Texts("//section[@id='summary']/h2"), Texts{"Сводка"});
}

// With families on, the report counts a word's forms as one wherever it lists or measures words,
// names a family by its most used form and tells its forms in a tool tip, as the windows do.
TEST_F(HtmlReport, GroupsWordFormsWhenTheUserDoes) {
  ProtocolSlots stores;
  auto put = [&stores](uint8_t protocol, const std::u16string& key, std::vector<std::pair<std::u16string_view, int32_t>> words) {
    if (stores[protocol] == nullptr) stores[protocol] = std::make_unique<AccountTable>();
    for (auto [word, count] : words) (*stores[protocol])[key].Set(word, count);
  };
  put(2, u"files", {{u"Файл", 5}, {u"Файла", 3}, {u"файлов", 2}});
  put(3, u"greets", {{u"hi", 20}, {u"The", 4}, {u"the", 6}, {u"runs", 1}});
  put(0, u"_total", {{u"Файл", 5}, {u"Файла", 3}, {u"файлов", 2}, {u"hi", 20}, {u"The", 4}, {u"the", 6}, {u"runs", 1}});
  FTranslations.SetLanguage(u"ENGLISH");
  ReportOptions options{2, [this](std::u16string_view id) { return FTranslations.Translate(id); }, u"now"};
  options.Grouping = {.Forms = true, .Case = true};
  const test::HtmlDocument page(ReportHtml(stores, options));
  ASSERT_TRUE(page.Parsed());
  EXPECT_EQ(page.Texts("//p[contains(@class, 'grouping')]"), Texts{"Group word forms; Group case forms"});
  // The summary's figures stay those of the words as counted.
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"2", "41", "7"}));
  EXPECT_EQ(page.Texts("//section[@id='top-words']//li/span[@class='word']"), (Texts{"hi", "the", "Файл", "runs"}));
  EXPECT_EQ(page.Texts("//section[@id='top-words']//li/span[@class='count']"), (Texts{"20", "10", "10", "1"}));
  EXPECT_EQ(page.Texts("//section[@id='top-words']//li/span/@title"),
            (Texts{"Forms: the 6, The 4", "Forms: Файл 5, Файла 3, файлов 2"}));
  // Richness over families: the first account has 3 of them in 31 words.
  EXPECT_EQ(page.Texts("//article[@id='account-1']/dl[contains(@class, 'richness')]//dd")[0], "0.097");
  EXPECT_EQ(page.Texts("//article[@id='account-1']//figure[@class='chart-top']//g/text[1]"), (Texts{"hi", "the", "runs"}));
  EXPECT_EQ(page.Texts("//article[@id='account-2']//table[@class='own-words']/tbody/tr/td[1]"), Texts{"Файл"});
  EXPECT_EQ(page.Texts("//article[@id='account-2']//table[@class='own-words']/tbody/tr/td[2]"), Texts{"10"});
  EXPECT_EQ(page.Texts("//article[@id='account-2']//table[@class='own-words']//td/@title"),
            Texts{"Forms: Файл 5, Файла 3, файлов 2"});
}

// The language's number forms: a decimal comma and groups of three digits in Russian.
TEST_F(HtmlReport, WritesNumbersInTheLanguagesForm) {
  FTranslations.SetLanguage(u"RUSSIAN");
  ProtocolSlots stores = FixtureStores();
  (*stores[0])[u"_total"].Set(u"many", 1234567);
  const ReportOptions options{1, [this](std::u16string_view id) { return FTranslations.Translate(id); },
                              u"13.12.2026 04:00", u",", u"\u00A0"};
  const test::HtmlDocument page(ReportHtml(stores, options));
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"3", "1\u00A0234\u00A0598", "6"}));
  for (const std::string& figure : page.Texts("//section[@id='summary']/dl[2]//dd"))
    EXPECT_EQ(figure.find('.'), std::string::npos) << figure;
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[2]//dd")[0], "0,000");
  EXPECT_EQ(page.Texts("//p[@class='made']")[0], "Составлен 13.12.2026 04:00");
}

// At a phone's width: table cells break between words only, so no column gets narrower than its
// longest word (a wide table scrolls sideways in its box), and the count axis's name stands
// above the curve, which starts at the top left.
TEST_F(HtmlReport, KeepsItsLayoutAtAPhonesWidth) {
  const std::string html = Report(FixtureStores(), 2);
  const std::string style = html.substr(html.find("<style>"), html.find("</style>") - html.find("<style>"));
  for (const char* breaksWords : {"anywhere", "break-all"}) EXPECT_EQ(style.find(breaksWords), std::string::npos) << breaksWords;
  EXPECT_NE(style.find(".scroll{overflow-x:auto"), std::string::npos);
  const test::HtmlDocument page(html);
  const Texts labels = page.Texts("//figure[@class='chart-curve']//text[@class='axis-name'][2]/@y");
  const Texts curves = page.Texts("//figure[@class='chart-curve']//polyline/@points");
  ASSERT_EQ(labels.size(), curves.size());
  ASSERT_FALSE(curves.empty());
  for (size_t chart = 0; chart < curves.size(); ++chart) {
    double highest = 1e9;
    for (size_t comma = curves[chart].find(','); comma != std::string::npos; comma = curves[chart].find(',', comma + 1))
      highest = std::min(highest, std::stod(curves[chart].substr(comma + 1)));
    EXPECT_LT(std::stod(labels[chart]) + 4, highest) << "the name's descenders stay above the curve";
  }
}

TEST_F(HtmlReport, AnEmptyStoreGivesAReportThatSaysSo) {
  const test::HtmlDocument page(Report(ProtocolSlots{}, 50));
  ASSERT_TRUE(page.Parsed());
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"0", "0", "0"}));
  EXPECT_EQ(page.Texts("//section[@id='summary']/p"), Texts{"No words counted yet."});
  EXPECT_EQ(page.Count("//article | //section[@id='top-words']"), 0u);
}

}  // namespace
}  // namespace lexovar
