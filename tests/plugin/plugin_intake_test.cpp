// Sent messages counted end to end: host messages 17 and 44 in, store files and log lines out.
#include <gtest/gtest.h>

#include "tests/support/host_harness.h"

namespace lexovar::test {
namespace {

using Lines = std::vector<std::u16string>;

// One chat message and what it must leave behind. Each expected word is capitalized and counted,
// for example "Hello world" gives Hello=1 and World=1. The same lines are expected in the
// None/_total store.
struct TChatCase {
  std::u16string Protocol, AccountId, AccountName, Text;
  std::string ProtocolFolder, AccountFile;  // empty: no account is created
  Lines Words;
  std::vector<std::string> Log;             // lines after the base folder's line
};

// Both "Agent" and "Mail.ru Agent" land in one folder. The ? and * characters vanish from the
// account file name. A message holding only a link still creates its account file, with no words.
// Protocol names are matched with case: "icq" is logged as unsupported, and "None" creates nothing
// and logs nothing.
TEST(PluginIntake, ChatMessagesGoToTheirProtocolAndAccountAndToTheTotal) {
  const TChatCase cases[] = {
      {u"ICQ", u"12345", u"Nick", u"Hello world", "ICQ", "12345 - Nick", {u"Hello=1", u"World=1"}, {}},
      {u"Agent", u"a@mail.ru", u"A", u"privet", "Mail.ru Agent", "a@mail.ru - A", {u"Privet=1"}, {}},
      {u"Mail.ru Agent", u"b@mail.ru", u"B", u"privet", "Mail.ru Agent", "b@mail.ru - B", {u"Privet=1"}, {}},
      {u"ICQ", u"1", u"Who? *Me*", u"star", "ICQ", "1 - Who Me", {u"Star=1"}, {}},
      {u"ICQ", u"2", u"Link", u"http://example.com/page", "ICQ", "2 - Link", {}, {}},
      {u"icq", u"3", u"C", u"lost", "", "", {}, {"Using the unsupported protocol \"icq\""}},
      {u"None", u"4", u"D", u"lost", "", "", {}, {}},
  };
  for (const TChatCase& test : cases) {
    SCOPED_TRACE(std::string(test.AccountFile));
    THostHarness host;
    host.Start();
    host.ChatMessage(test.Protocol, test.AccountId, test.AccountName, test.Text);
    host.Quit();
    std::vector<std::string> log = host.ErrorLogMessages();
    // Each case runs in a fresh harness, so the first log line is always the one the first run
    // writes.
    log.erase(log.begin());
    EXPECT_EQ(log, test.Log);
    if (test.AccountFile.empty()) {
      // A rejected message counts nowhere: even the total store is never created.
      EXPECT_FALSE(host.StoreFileExists("None", "_total"));
      continue;
    }
    ASSERT_TRUE(host.StoreFileExists(test.ProtocolFolder, test.AccountFile));
    EXPECT_EQ(host.StoreLines(test.ProtocolFolder, test.AccountFile), test.Words);
    EXPECT_EQ(host.StoreLines("None", "_total"), test.Words);
  }
}

// Counts from the two messages add up, giving Test=2. The colon of "room:1" is absent from the
// file name.
TEST(PluginIntake, ConferenceMessagesGoToTheConferenceProtocol) {
  THostHarness host;
  host.Start();
  host.ConferenceMessage(u"room:1", u"test");
  host.ConferenceMessage(u"room:1", u"test again");
  host.Quit();
  EXPECT_EQ(host.StoreLines("Conference", "room1"), (Lines{u"Again=1", u"Test=2"}));
  EXPECT_EQ(host.StoreLines("None", "_total"), (Lines{u"Again=1", u"Test=2"}));
}

// A pattern that does not compile counts nothing of the message, creates no account, and says
// why in the log, message after message.
TEST(PluginIntake, AFailingCleaningCountsNothingAndIsLogged) {
  THostHarness host;
  // The second argument is the patterns text. With Bool8 on, this unbalanced pattern fails to
  // compile.
  host.Service().UseSettings(u"[Specific]\r\nBool8=1\r\n", u"(unclosed\r\n");
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"never counted");
  host.ChatMessage(u"ICQ", u"1", u"A", u"never counted");
  host.Quit();
  EXPECT_FALSE(host.StoreFileExists("ICQ", "1 - A"));
  const std::vector<std::string> log = host.ErrorLogMessages();
  // There are three lines: the base-folder line and one error per message. The error is logged
  // again for each message, not only once.
  ASSERT_EQ(log.size(), 3u);
  // rfind from position 0 checks only that the line starts with this text, so the rest of the
  // message may vary.
  EXPECT_EQ(log[1].rfind("Invalid Pattern '(unclosed'", 0), 0u) << log[1];
  EXPECT_EQ(log[2], log[1]);
}

// With these three settings, "the" and "2024" are not counted while "words" and "stay" are. The
// test checks only their combined effect.
TEST(PluginIntake, SettingsOfTheRecordSteerTheFilters) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nBool3=1\r\nBool5=1\r\nParam3=4\r\n");
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"the 2024 words stay");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), (Lines{u"Stay=1", u"Words=1"}));
}

}  // namespace
}  // namespace lexovar::test
