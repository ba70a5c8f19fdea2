// Headless queries (message 901) answered from the plug-in's own store, as the host's --top asks.
#include <gtest/gtest.h>

#include "tests/support/host_harness.h"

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

// With "Hide common words" on, the figures are those of the other words, in the account and in
// the total alike: A keeps Cat 1, Dog 1 (every word once: no Honore's R); against the room's Bird
// both are over-used alike and come in word order.
TEST(PluginQuery, InsightsOfAnAccountWithCommonWordsHidden) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nHideCommonWords=1\r\n");
  WriteBytes(host.PluginFolder() + "CommonWords.txt", "[English]\nthe\n");
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"the cat the dog");
  host.ConferenceMessage(u"Room", u"the bird");
  const auto reply = host.Query(HeadlessQueryKind::Insights, {u"ICQ/1 - A"});
  EXPECT_TRUE(reply.Answered);
  ASSERT_EQ(reply.Lines.size(), 10u);
  EXPECT_EQ(reply.Lines[0], u"words\t2");
  EXPECT_EQ(reply.Lines[2], u"once\t2");
  EXPECT_EQ(reply.Lines[7], u"honore\t-");
  EXPECT_EQ(reply.Lines[8].substr(0, 12), u"keyness\tCat\t");
  EXPECT_EQ(reply.Lines[9].substr(0, 12), u"keyness\tDog\t");
  EXPECT_EQ(host.Query(HeadlessQueryKind::Insights, {u"_total"}).Lines[0], u"words\t3");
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
