// The Jabber files of the host's profile and the values they hold, which come from the user and
// from the network.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/xmpp/chat_history.h"
#include "host/xmpp/jabber_account.h"
#include "host/xmpp/password_store.h"
#include "host/xmpp/xmpp_client.h"
#include "platform/open_file.h"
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

TEST(JabberValues, OneContactIsOneAccountIdHoweverItsJidIsWritten) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bob@LOCALHOST", "bob@localhost"},
      {"bob@localhost/Phone", "bob@localhost"},
      {"bob@localhost./x/y@z", "bob@localhost"},
      {"ÄNNA@Example.ORG", "änna@example.org"},
      {"A\u0308nna@example.org", "änna@example.org"},  // decomposed: composed as one letter
      {"books@conference.two.example", "books@conference.two.example"},
  };
  for (const auto& [written, id] : cases) EXPECT_EQ(NormalizedBareJid(written), id) << written;
}

TEST(JabberValues, AnswersCountOnlyFromTheServerOrTheAccountItself) {
  const std::string account = "alice@localhost";
  for (const char* from : {static_cast<const char*>(nullptr), "", "localhost", "alice@localhost", "Alice@LocalHost/other"}) {
    EXPECT_TRUE(AnswersForTheServer(from, account)) << (from == nullptr ? "(none)" : from);
  }
  for (const char* from : {"bob@localhost", "bob@localhost/lexovar", "localhost.evil", "evil.localhost", "conference.localhost",
                           "alice@localhost.evil"}) {
    EXPECT_FALSE(AnswersForTheServer(from, account)) << from;
  }
}

TEST(JabberValues, TextsLoseOnlyWhatXmlCannotCarry) {
  const QString kept = QString::fromUtf16(u"tab\there\r\nline \U0001F600 ё \uFFFD");
  EXPECT_EQ(XmlSafeText(kept), kept);
  EXPECT_EQ(XmlSafeText(QString::fromStdU16String(std::u16string(u"a\u0007b\uFFFEc\uFFFF\u0000d", 8))), "abcd");
  const QString loneSurrogates = QString(QChar(0xD800)) + "x" + QChar(0xDC00);
  EXPECT_EQ(XmlSafeText(loneSurrogates), "x");
}

TEST(JabberFiles, PasswordsAreNeverReadableByOthersNotEvenWhileWritten) {
  lexovar::test::TemporaryFolder folder;
  const std::string hostFolder = folder.Path() + "host/";
  const mode_t previous = umask(0);  // what the files get is then what they are created with
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  PasswordStore(hostFolder).Store("alice@localhost", "secret");
  struct stat file {};
  struct stat parent {};
  ASSERT_EQ(stat((hostFolder + "jabber-passwords").c_str(), &file), 0);
  ASSERT_EQ(stat(hostFolder.c_str(), &parent), 0);
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(parent.st_mode & 0777, 0700u);
  // The temporary that holds the secret before the rename is born private.
  std::string temporary;
  const int born = CreateTemporaryBeside(hostFolder + "jabber-passwords", temporary, 0600);
  ASSERT_GE(born, 0);
  struct stat temporaryStat {};
  fstat(born, &temporaryStat);
  close(born);
  unlink(temporary.c_str());
  umask(previous);
  EXPECT_EQ(temporaryStat.st_mode & 0777, 0600u);
  EXPECT_EQ(PasswordStore(hostFolder).Find("alice@localhost"), "secret");
}

TEST(JabberFiles, APasswordKeptUnderTheJidAsWrittenIsFoundByTheNormalizedOneAndMoved) {
  lexovar::test::TemporaryFolder folder;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  lexovar::test::WriteBytes(folder.Path() + "jabber-passwords", "password\tAlice@LocalHost\tsecret\n");
  const PasswordStore store(folder.Path());
  EXPECT_EQ(store.Find("Alice@LocalHost"), "secret");
  const std::string moved = lexovar::test::ReadBytes(folder.Path() + "jabber-passwords");
  EXPECT_NE(moved.find("alice@localhost\tsecret"), std::string::npos) << moved;
  EXPECT_EQ(moved.find("Alice@LocalHost"), std::string::npos) << moved;
  EXPECT_EQ(store.Find("alice@localhost"), "secret");
  store.Forget("ALICE@localhost");
  EXPECT_EQ(store.Find("alice@localhost"), std::nullopt);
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

// 45 Cyrillic letters are 270 bytes escaped three times over: too long for a file name.
TEST(JabberFiles, ALongJidGetsAShortenedHistoryFileAndOneFailureNeverStopsTheOthers) {
  lexovar::test::TemporaryFolder folder;
  std::string cyrillic;
  for (int i = 0; i < 45; ++i) cyrillic += "ж";
  const std::string longJid = cyrillic + "@localhost";
  const std::string otherLong = cyrillic + "a@localhost";
  const std::string asciiLong = std::string(240, 'x') + "@localhost";
  for (const std::string& jid : {longJid, asciiLong}) EXPECT_LE(FileNameOfJid(jid).size(), 255u) << jid;
  EXPECT_NE(FileNameOfJid(longJid), FileNameOfJid(otherLong)) << "two long JIDs keep two files";

  const QDateTime time = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
  // A file where the folder of one account's history would go: that account cannot be saved.
  lexovar::test::WriteBytes(folder.Path() + "jabber-history/broken@localhost", "not a folder");
  {
    ChatHistory history(folder.Path());
    history.Append("broken@localhost", "bob@localhost", HistoryLine{time, "Bob", "lost for now"});
    history.Append("alice@localhost", longJid, HistoryLine{time, "Ж", "long name"});
    history.Append("alice@localhost", "bob@localhost", HistoryLine{time, "Bob", "hello"});
    EXPECT_THROW(history.Save(), std::runtime_error);
    std::vector<std::string> problems;
    EXPECT_EQ(ChatHistory(folder.Path()).Read("alice@localhost", "bob@localhost", problems).size(), 1u);
    EXPECT_EQ(ChatHistory(folder.Path()).Read("alice@localhost", longJid, problems).size(), 1u);
    std::remove((folder.Path() + "jabber-history/broken@localhost").c_str());
    history.Save();  // what failed was kept and goes now
  }
  std::vector<std::string> problems;
  EXPECT_EQ(ChatHistory(folder.Path()).Read("broken@localhost", "bob@localhost", problems).size(), 1u);
}

}  // namespace
}  // namespace lexovar::xmpp::test
