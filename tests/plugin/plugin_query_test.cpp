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

}  // namespace
}  // namespace lexovar::test
