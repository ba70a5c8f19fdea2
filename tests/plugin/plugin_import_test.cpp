// The import that hosts run without a window (message 900), end to end through the contract.
#include <gtest/gtest.h>

#include "tests/support/host_harness.h"

namespace lexovar::test {
namespace {

const std::string OwnMarker = std::string(38, '-') + ">-";
const std::string OtherMarker = std::string(38, '-') + "<-";

TEST(PluginHeadlessImport, CountsTheOwnMessagesOfTextHistoriesAndAnswersFinished) {
  THostHarness host;
  TemporaryFolder histories;
  WriteBytes(histories.Path() + "123456.txt", OtherMarker + "\r\nContact (12:00:00 1/01/2007)\r\nnot mine\r\n" +
                                                  OwnMarker + "\r\nMe (12:01:00 1/01/2007)\r\nhello contact\r\n");
  host.Start();
  const THostHarness::TImportReport report = host.HeadlessImport(1, histories.Path());
  EXPECT_TRUE(report.Finished);
  EXPECT_FALSE(report.Lines.empty());
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "123456 - Contact"), (std::vector<std::u16string>{u"Contact=1", u"Hello=1"}));
}

// The user's patterns are kept from lengthening a text without end, not from reading a long one:
// a line of 1.1 MB that the pattern never matches is counted in full, and so is what follows it.
TEST(PluginHeadlessImport, ALongLineThatThePatternsDoNotLengthenIsCountedInFull) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nBool8=1\r\n", u"never(here)");
  TemporaryFolder histories;
  std::string longLine;
  for (int word = 0; word < 220'000; ++word) longLine += "word ";
  const std::string header = "\r\nMe (12:01:00 1/01/2007)\r\n";
  WriteBytes(histories.Path() + "123456.txt", OtherMarker + "\r\nContact (12:00:00 1/01/2007)\r\nhi\r\n" + OwnMarker +
                                                  header + "first\r\n" + OwnMarker + header + longLine + "\r\n" +
                                                  OwnMarker + header + "last\r\n");
  host.Start();
  const THostHarness::TImportReport report = host.HeadlessImport(1, histories.Path());
  EXPECT_TRUE(report.Finished);
  ASSERT_FALSE(report.Lines.empty());
  EXPECT_TRUE(report.Lines.front().ends_with(u"read: 220002 words counted, 3 new")) << testing::PrintToString(report.Lines.front());
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "123456 - Contact"), (std::vector<std::u16string>{u"First=1", u"Last=1", u"Word=220000"}));
}

// A message counted live is not counted again by a text history: the own blocks of that account
// dated from the start of live counting on are skipped. An account never counted live skips
// nothing, even in the same file, and count-again counts every block.
TEST(PluginHeadlessImport, ATextHistorySkipsWhatWasCountedLive) {
  TemporaryFolder histories;
  const auto blocks = [](const std::string& contact) {
    return OtherMarker + "\r\n" + contact + " (12:00:00 1/01/2007)\r\nhi\r\n" + OwnMarker +
           "\r\nMe (12:01:00 1/01/2007)\r\nearlier\r\n" + OwnMarker + "\r\nMe (12:01:00 1/01/2099)\r\nlater\r\n";
  };
  WriteBytes(histories.Path() + "123456.txt", blocks("Contact") + blocks("Other"));
  for (const bool countAgain : {false, true}) {
    THostHarness host;
    host.Start();
    host.ChatMessage(u"ICQ", u"123456", u"Contact", u"live");
    const THostHarness::TImportReport report = host.HeadlessImport(1, histories.Path(), countAgain);
    host.Quit();
    const std::vector<std::u16string> expected =
        countAgain ? std::vector<std::u16string>{u"Earlier=1", u"Later=1", u"Live=1"}
                   : std::vector<std::u16string>{u"Earlier=1", u"Live=1"};
    EXPECT_EQ(host.StoreLines("ICQ", "123456 - Contact"), expected) << countAgain;
    EXPECT_EQ(host.StoreLines("ICQ", "123456 - Other"), (std::vector<std::u16string>{u"Earlier=1", u"Later=1"}));
    if (countAgain) continue;
    ASSERT_EQ(report.Lines.size(), 3u);
    EXPECT_EQ(report.Lines[1], u"    your messages: 3 new, 1 counted before");
    // The start is kept with the stores.
    EXPECT_NE(ReadBytes(host.PluginFolder() + "base/counted.txt").find("\nlive 2 123456 - Contact\t20"), std::string::npos);
  }
}

TEST(PluginHeadlessImport, AnUnknownSourceIsLoggedAndAnsweredUnfinished) {
  THostHarness host;
  host.Start();
  EXPECT_FALSE(host.HeadlessImport(200, "/nowhere").Finished);
  EXPECT_EQ(host.ErrorLogMessages().back(), "Unknown import source 200");
}

}  // namespace
}  // namespace lexovar::test
