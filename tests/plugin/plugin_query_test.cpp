// Headless queries (message 901) answered from the plug-in's own store, as the host's --top asks.
#include <gtest/gtest.h>

#include "platform/utf.h"
#include "tests/support/host_harness.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

using Lines = std::vector<std::u16string>;

TEST(PluginQuery, MostUsedWordsComeFromTheTotalsInTheirOrder) {
  THostHarness host;
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"beta alpha beta gamma");
  host.ConferenceMessage(u"Room", u"gamma beta");
  const auto reply = host.Query(HeadlessQueryKind::MostUsedWords, {u"2"});
  EXPECT_TRUE(reply.Answered);
  EXPECT_EQ(reply.Lines, (Lines{u"Beta\t3", u"Gamma\t2"}));
  EXPECT_TRUE(reply.Errors.empty());
}

// With "Hide common words" on, the common words leave the key words but stay in the figures: A
// wrote Cat 6 and The 2 (N = 8, V = 2), the room The 4 and Bird 4. Cat, never used elsewhere,
// has G2 = 12 ln 2 = 8.32, past the 5.02 that two words tested ask for.
TEST(PluginQuery, InsightsCountEveryWordWithCommonWordsHidden) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nHideCommonWords=1\r\n");
  WriteBytes(host.PluginFolder() + "CommonWords.txt", "[English]\nthe\n");
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"cat cat cat cat cat cat the the");
  host.ConferenceMessage(u"Room", u"the the the the bird bird bird bird");
  const auto reply = host.Query(HeadlessQueryKind::Insights, {u"ICQ/1 - A"});
  EXPECT_TRUE(reply.Answered);
  ASSERT_EQ(reply.Lines.size(), 11u);
  EXPECT_EQ(reply.Lines[0], u"words\t8");
  EXPECT_EQ(reply.Lines[1], u"distinct\t2");
  EXPECT_EQ(reply.Lines[8], u"hdd\t-");
  EXPECT_EQ(reply.Lines[10], u"keyness\tCat\t8.31776617\t-\t7500\t0");
  EXPECT_EQ(host.Query(HeadlessQueryKind::Insights, {u"_total"}).Lines[0], u"words\t16");
}

// Grouped forms meet the threshold that none of them meets alone: A wrote File 3, Files 2, FILES 1
// and Cat 1; the room Cat 2, Dog 2. Against the room, the family File (a = 6, b = 0, c = 7,
// d = 4) has G2 = 12 ln(11/7) = 5.42 > 5.02; File alone (a = 3) has 2.71.
TEST(PluginQuery, InsightsOfWordFamiliesAgainstAnotherAccount) {
  THostHarness host;
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"file files files FILES file file cat");
  host.ConferenceMessage(u"Room", u"cat cat dog dog");
  const auto grouped = host.Query(HeadlessQueryKind::Insights, {u"ICQ/1 - A", u"Conference/Room", u"forms,case"});
  EXPECT_TRUE(grouped.Answered);
  EXPECT_EQ(grouped.Lines, Lines{u"keyness\tFile\t5.42382148\t-\t8571.42857\t0"});
  EXPECT_TRUE(host.Query(HeadlessQueryKind::Insights, {u"ICQ/1 - A", u"Conference/Room"}).Lines.empty());
  const auto figures = host.Query(HeadlessQueryKind::Insights, {u"ICQ/1 - A", u"", u"case"});
  EXPECT_EQ(figures.Lines[1], u"distinct\t3") << "File, Files (FILES with them), Cat";
  const auto csv = host.Query(HeadlessQueryKind::ExportCsv, {u"-", u"ICQ/1 - A", u"forms"});
  EXPECT_EQ(csv.Lines, (Lines{u"\uFEFFWord,Used,Rank", u"File,5,1", u"Cat,1,2", u"FILES,1,2"}));
  EXPECT_EQ(host.Query(HeadlessQueryKind::Insights, {u"_total", u"_total"}).Errors,
            Lines{u"An account compared with itself has no key words."});
  EXPECT_EQ(host.Query(HeadlessQueryKind::Insights, {u"_total", u"", u"stems"}).Errors,
            Lines{u"Unknown grouping \"stems\" (write forms, case or both)."});
}

// The report groups word forms as the user's settings do, whoever asks for it.
TEST(PluginQuery, TheReportGroupsWordFormsAsTheSettingsSay) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nGroupWordForms=1\r\nGroupCaseForms=1\r\n");
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"file files files FILES file file cat");
  const std::string file = host.PluginFolder() + "report.html";
  EXPECT_TRUE(host.Query(HeadlessQueryKind::Report, {Utf8ToUtf16OrEmpty(file)}).Answered);
  const std::string html = ReadBytes(file);
  EXPECT_NE(html.find("<li><span class=\"word\" title=\"Forms: File 3, Files 2, FILES 1\">File</span> <span class=\"count\">6</span>"),
            std::string::npos);
}

TEST(PluginQuery, WhatCannotBeAnsweredSaysWhy) {
  THostHarness host;
  host.Send(HostMessageId::Loaded);
  const struct {
    intptr_t Kind;
    Lines Arguments;
    std::u16string Error;
  } cases[] = {
      {HeadlessQueryKind::MostUsedWords, {u"3"}, u"The plug-in is not running."},
      {HeadlessQueryKind::MostUsedWords, {u"3"}, u"No words counted yet."},
      {HeadlessQueryKind::MostUsedWords, {u"-1"}, u"The number of words is not a positive number."},
      {HeadlessQueryKind::MostUsedWords, {}, u"Missing the number of words."},
      {HeadlessQueryKind::Insights, {}, u"Missing the account."},
      {HeadlessQueryKind::Insights, {u"_total"}, u"No words counted yet."},
      {HeadlessQueryKind::Insights, {u"ICQ"}, u"No account ICQ in the store (write PROTOCOL/KEY or _total)."},
      {77, {}, u"Unknown query 77."},
  };
  for (const auto& test : cases) {
    const auto reply = host.Query(test.Kind, test.Arguments);
    EXPECT_FALSE(reply.Answered);
    EXPECT_EQ(reply.Errors, Lines{test.Error});
    if (&test == &cases[0]) host.Send(HostMessageId::Run);
  }
  host.Send(HostMessageId::HeadlessQuery, HeadlessQueryKind::MostUsedWords, 0);
  EXPECT_EQ(host.ErrorLogMessages().back(), "A query without its arguments");
}

TEST(PluginQuery, ExportAndReportSayWhyTheyCannotAnswer) {
  THostHarness host;
  host.Start();
  const struct {
    intptr_t Kind;
    Lines Arguments;
    std::u16string Error;
  } cases[] = {
      {HeadlessQueryKind::ExportCsv, {u"-"}, u"No words counted yet."},
      {HeadlessQueryKind::ExportCsv, {}, u"Missing the file name."},
      {HeadlessQueryKind::ExportCsv, {u""}, u"The file name is empty or not UTF-8."},
      {HeadlessQueryKind::ExportCsv, {u"-", u"ICQ"}, u"No account ICQ in the store (write PROTOCOL/KEY or _total)."},
      {HeadlessQueryKind::Report, {u"r.html", u"many"}, u"The number of accounts is not a number of 0 or more."},
  };
  for (const auto& test : cases) {
    const auto reply = host.Query(test.Kind, test.Arguments);
    EXPECT_FALSE(reply.Answered);
    EXPECT_EQ(reply.Errors, Lines{test.Error});
  }
  host.ChatMessage(u"ICQ", u"1", u"A", u"b, \"c\"");
  const auto reply = host.Query(HeadlessQueryKind::ExportCsv, {u"-", u"ICQ/1 - A"});
  EXPECT_TRUE(reply.Answered);
  EXPECT_EQ(reply.Lines, (Lines{u"\uFEFFWord,Used,Rank", u"B,1,1", u"C,1,1"}));
}

}  // namespace
}  // namespace lexovar::test
