// The Jabber files of the host's profile and the values they hold, which come from the user and
// from the network.
#include <gtest/gtest.h>

#include "host/xmpp/chat_history.h"
#include "host/xmpp/jabber_account.h"
#include "tests/support/test_support.h"

namespace lexovar::xmpp::test {
namespace {

TEST(JabberValues, FingerprintsAreReadInEitherCaseWithOrWithoutColons) {
  const std::string digits(64, 'a');
  std::string colons;
  for (size_t i = 0; i < 64; i += 2) colons += (i == 0 ? "" : ":") + std::string("AA");
  EXPECT_EQ(NormalizeFingerprint(colons), digits);
  EXPECT_EQ(NormalizeFingerprint(digits), digits);
  EXPECT_EQ(PrintableFingerprint(digits), colons);
  for (const std::string& bad : std::vector<std::string>{"", "12:34", std::string(63, 'a') + "g", std::string(66, 'a')}) {
    EXPECT_THROW(NormalizeFingerprint(bad), std::invalid_argument) << bad;
  }
}

TEST(JabberValues, JidsFromThePeerNeverLeaveTheHistoryFolder) {
  EXPECT_EQ(FileNameOfJid("anna@example.org"), "anna@example.org");
  for (const std::string& hostile : std::vector<std::string>{"../../etc/passwd", "..", ".hidden@x", "a/b@c", "", "a\\b"}) {
    const std::string name = FileNameOfJid(hostile);
    EXPECT_EQ(name.find('/'), std::string::npos) << hostile;
    EXPECT_FALSE(name.empty()) << hostile;
    EXPECT_NE(name.front(), '.') << hostile;
  }
  EXPECT_NE(FileNameOfJid("a/b"), FileNameOfJid("a%2Fb")) << "two peers never share a file";
}

TEST(JabberFiles, AccountsAndHistoryKeepEveryTextAndSkipDamagedLines) {
  lexovar::test::TemporaryFolder folder;
  const std::string accountsFile = folder.Path() + "jabber";
  SaveJabberAccounts(accountsFile, {JabberAccount{"anna@example.org", "xmpp.example.org", 5222, "home", std::string(64, 'b')},
                                    JabberAccount{"boris@example.org", "", 0, "", ""}});
  lexovar::test::WriteBytes(accountsFile, lexovar::test::ReadBytes(accountsFile) + "jabber\tnot a jid\t\t\t\t\njabber\tx@y\t\t99999\t\t\n");
  std::vector<std::string> problems;
  const auto accounts = LoadJabberAccounts(accountsFile, problems);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].server, "xmpp.example.org");
  EXPECT_EQ(accounts[0].port, 5222);
  EXPECT_EQ(accounts[0].acceptedFingerprint, std::string(64, 'b'));
  EXPECT_EQ(accounts[1].port, 0);
  ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems[2].find("jabber.damaged"), std::string::npos) << "the damaged file is kept for the next save";

  const QDateTime time = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
  {
    ChatHistory history(folder.Path());
    history.Append("anna@example.org", "../boris@example.org", HistoryLine{time, "Boris", "tab\there\nand a new line"});
    history.Save();
  }
  lexovar::test::WriteBytes(folder.Path() + "extra", "");
  ChatHistory history(folder.Path());
  const std::string file = history.FileOf("anna@example.org", "../boris@example.org");
  EXPECT_EQ(file.rfind(folder.Path() + "jabber-history/anna@example.org/", 0), 0u) << file;
  lexovar::test::WriteBytes(file, lexovar::test::ReadBytes(file) + "message\tno time\tX\ty\n");
  problems.clear();
  const auto lines = history.Read("anna@example.org", "../boris@example.org", problems);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "tab\there\nand a new line");
  EXPECT_EQ(lines[0].time, time);
  EXPECT_EQ(problems.size(), 1u);
}

}  // namespace
}  // namespace lexovar::xmpp::test
