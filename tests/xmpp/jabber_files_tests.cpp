// The Jabber files of the host's profile and the values they hold, which come from the user and
// from the network.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "host/xmpp/chat_history.h"
#include "host/xmpp/jabber_account.h"
#include "host/xmpp/password_store.h"
#include "host/xmpp/server_endpoints.h"
#include "host/xmpp/xmpp_client.h"
#include "platform/open_file.h"
#include "tests/support/test_support.h"

namespace lexovar::xmpp::test {
namespace {

// A fingerprint is 64 hex digits. NormalizeFingerprint accepts them in either case, with or
// without colons, and returns them lowercase without colons. PrintableFingerprint returns
// uppercase pairs joined by colons. A wrong length or a non-hex digit throws invalid_argument.
TEST(JabberValues, FingerprintsAreReadInEitherCaseWithOrWithoutColons) {
  const std::string digits(64, 'a');
  std::string colons;
  // i runs 0, 2, …, 62, giving 32 "AA" pairs. Every pair but the first gets a colon before it, so
  // 31 colons.
  for (size_t i = 0; i < 64; i += 2) colons += (i == 0 ? "" : ":") + std::string("AA");
  EXPECT_EQ(NormalizeFingerprint(colons), digits);
  EXPECT_EQ(NormalizeFingerprint(digits), digits);
  EXPECT_EQ(PrintableFingerprint(digits), colons);
  // "12:34" is too short. 63 'a' plus 'g' has the right length but one non-hex digit. 66 'a' is
  // too long.
  for (const std::string& bad : std::vector<std::string>{"", "12:34", std::string(63, 'a') + "g", std::string(66, 'a')}) {
    EXPECT_THROW(NormalizeFingerprint(bad), std::invalid_argument) << bad;
  }
}

// For each hostile JID, the file name has no '/', is not empty and does not start with '.'. So it
// cannot climb out of the folder, name the folder itself or make a hidden file.
TEST(JabberValues, JidsFromThePeerNeverLeaveTheHistoryFolder) {
  EXPECT_EQ(FileNameOfJid("anna@example.org"), "anna@example.org");
  for (const std::string& hostile : std::vector<std::string>{"../../etc/passwd", "..", ".hidden@x", "a/b@c", "", "a\\b"}) {
    const std::string name = FileNameOfJid(hostile);
    EXPECT_EQ(name.find('/'), std::string::npos) << hostile;
    EXPECT_FALSE(name.empty()) << hostile;
    EXPECT_NE(name.front(), '.') << hostile;
  }
  // The escaped form of '/' must not equal the same text written literally by another peer.
  EXPECT_NE(FileNameOfJid("a/b"), FileNameOfJid("a%2Fb")) << "two peers never share a file";
}

// A bare JID is lowercased, loses everything from the first '/', loses a trailing dot on the
// domain, and has its letters composed. For "bob@localhost./x/y@z" the resource is "/x/y@z" and
// the domain becomes "localhost".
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

// An answer is accepted with no sender, an empty sender, the bare server domain, or the account
// itself in any case or with any resource. Another user, a domain that only begins or ends like
// the server, a subdomain, and the account's name on another domain are refused.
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

// Tab, CR, LF, a character outside the BMP, Cyrillic and U+FFFD all pass.
TEST(JabberValues, TextsLoseOnlyWhatXmlCannotCarry) {
  const QString kept = QString::fromUtf16(u"tab\there\r\nline \U0001F600 ё \uFFFD");
  EXPECT_EQ(XmlSafeText(kept), kept);
  // The length 8 is given so the embedded NUL is part of the string. The bell, U+FFFE, U+FFFF and
  // NUL are dropped.
  EXPECT_EQ(XmlSafeText(QString::fromStdU16String(std::u16string(u"a\u0007b\uFFFEc\uFFFF\u0000d", 8))), "abcd");
  // A high and a low surrogate that are not adjacent are both unpaired, so both are dropped.
  const QString loneSurrogates = QString(QChar(0xD800)) + "x" + QChar(0xDC00);
  EXPECT_EQ(XmlSafeText(loneSurrogates), "x");
}

// The draws a random source would make, given in advance; what each draw was asked is kept.
struct FixedDraws {
  std::vector<uint32_t> draws;
  std::vector<uint32_t> asked;
  // The callable captures this, so the FixedDraws must outlive every use of it. Each call records
  // its bound. It then returns the next draw, or 0 once none are left.
  RandomUpTo Source() {
    return [this](uint32_t highest) {
      asked.push_back(highest);
      const uint32_t drawn = draws.empty() ? 0 : draws.front();
      if (!draws.empty()) draws.erase(draws.begin());
      return drawn;
    };
  }
};

// "+tls" is appended for direct-TLS records, so comparing orders also checks that the flag travels
// with its record.
std::vector<std::string> Targets(const std::vector<ServiceRecord>& records) {
  std::vector<std::string> targets;
  for (const auto& record : records) targets.push_back(record.target + (record.directTls ? "+tls" : ""));
  return targets;
}

TEST(JabberServerRecords, LowestPriorityFirstThenAWeightedDrawAmongEqualsAndNoServiceLeftOut) {
  // The priorities are 0 for ".", 5 for first, 10 for zero, light and heavy, and 20 for late. "."
  // is never returned. Lower priority comes first. Only the priority-10 group uses its draws. A
  // draw picks the first record whose running weight sum reaches it. For example, 25 reaches heavy
  // at 40.
  const std::vector<ServiceRecord> records = {
      {"late", 5222, 20, 0, false}, {"light", 5222, 10, 10, false}, {"zero", 5223, 10, 0, true},
      {"heavy", 5223, 10, 30, true}, {".", 5222, 0, 0, false},     {"first", 5222, 5, 0, false},
  };
  struct Case {
    std::vector<uint32_t> draws;
    std::vector<std::string> order;
  };
  // Among priority 10 the running sums are zero 0, light 10, heavy 40 (weight 0 first).
  for (const Case& test : std::vector<Case>{
           {{0, 0, 0, 0, 0}, {"first", "zero+tls", "light", "heavy+tls", "late"}},
           {{0, 25, 0, 0, 0}, {"first", "heavy+tls", "zero+tls", "light", "late"}},
           {{0, 11, 10, 0, 0}, {"first", "heavy+tls", "light", "zero+tls", "late"}},
           {{0, 999, 999, 999, 0}, {"first", "heavy+tls", "light", "zero+tls", "late"}},  // beyond its range
       }) {
    // The third case traces as follows. 11 picks heavy. That leaves zero 0 and light 10, and the
    // draw of 10 reaches light. zero comes last. In the fourth case 999 reaches no sum and ends on
    // the last record each time.
    FixedDraws random{test.draws, {}};
    EXPECT_EQ(Targets(OrderServiceRecords(records, random.Source())), test.order) << ::testing::PrintToString(test.draws);
  }
  FixedDraws random{{}, {}};
  OrderServiceRecords(records, random.Source());
  // One draw is made per record placed, even when only one record is left. first is asked 0. The
  // group is asked 40 while zero (weight 0) is taken, and 40 again. After light goes it is asked
  // 30. late is asked 0.
  EXPECT_EQ(random.asked, (std::vector<uint32_t>{0, 40, 40, 30, 0})) << "each draw is up to the weights left";
  // A list holding only "." orders to nothing.
  EXPECT_TRUE(OrderServiceRecords({{".", 5222, 0, 0, false}}, random.Source()).empty()) << "\".\" offers no service";
}

// Port 0 means the standard port: 5222 for plain and 5223 for direct TLS. An explicit port such as
// 443 is kept. A fallback for a bare domain is that domain on 5222, plain. Priority and weight are
// not compared.
TEST(JabberServerRecords, AServerSetByHandHasTheStandardPortOfItsKind) {
  const std::vector<std::pair<ServiceRecord, ServiceRecord>> cases = {
      {ManualRecord("xmpp.example.org", 0, false), {"xmpp.example.org", 5222, 0, 0, false}},
      {ManualRecord("xmpp.example.org", 0, true), {"xmpp.example.org", 5223, 0, 0, true}},
      {ManualRecord("xmpp.example.org", 443, true), {"xmpp.example.org", 443, 0, 0, true}},
      {FallbackRecord("example.org"), {"example.org", 5222, 0, 0, false}},
  };
  for (const auto& [made, expected] : cases) {
    EXPECT_EQ(made.target, expected.target);
    EXPECT_EQ(made.port, expected.port) << made.target;
    EXPECT_EQ(made.directTls, expected.directTls) << made.port;
  }
}

TEST(JabberFiles, PasswordsAreNeverReadableByOthersNotEvenWhileWritten) {
  lexovar::test::TemporaryFolder folder;
  const std::string hostFolder = folder.Path() + "host/";
  // umask is set to 0 so the checked modes are exactly what the code asks for at creation.
  const mode_t previous = umask(0);  // what the files get is then what they are created with
  // With no session bus address set, the password is expected in the jabber-passwords file whose
  // mode is checked below.
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  PasswordStore(hostFolder).Store("alice@localhost", "secret");
  struct stat file {};
  struct stat parent {};
  ASSERT_EQ(stat((hostFolder + "jabber-passwords").c_str(), &file), 0);
  ASSERT_EQ(stat(hostFolder.c_str(), &parent), 0);
  // The file is readable and writable by the owner only, and its folder is reachable by the owner
  // only.
  EXPECT_EQ(file.st_mode & 0777, 0600u);
  EXPECT_EQ(parent.st_mode & 0777, 0700u);
  // The temporary that holds the secret before the rename is born private.
  std::string temporary;
  // This returns an open descriptor and fills `temporary` with its path. fstat on the descriptor
  // reads the mode it was created with before anything else can change it.
  const int born = CreateTemporaryBeside(hostFolder + "jabber-passwords", temporary, 0600);
  ASSERT_GE(born, 0);
  struct stat temporaryStat {};
  fstat(born, &temporaryStat);
  close(born);
  unlink(temporary.c_str());
  // umask is restored only after the temporary file is gone, so the earlier created files were
  // also made under umask 0.
  umask(previous);
  EXPECT_EQ(temporaryStat.st_mode & 0777, 0600u);
  EXPECT_EQ(PasswordStore(hostFolder).Find("alice@localhost"), "secret");
}

TEST(JabberFiles, APasswordKeptUnderTheJidAsWrittenIsFoundByTheNormalizedOneAndMoved) {
  lexovar::test::TemporaryFolder folder;
  unsetenv("DBUS_SESSION_BUS_ADDRESS");
  // The line is tab-separated: kind, JID as written, secret.
  lexovar::test::WriteBytes(folder.Path() + "jabber-passwords", "password\tAlice@LocalHost\tsecret\n");
  const PasswordStore store(folder.Path());
  // Finding by the written form matches the normalized key. It also rewrites the file with the key
  // normalized, which the next two checks confirm on disk.
  EXPECT_EQ(store.Find("Alice@LocalHost"), "secret");
  const std::string moved = lexovar::test::ReadBytes(folder.Path() + "jabber-passwords");
  EXPECT_NE(moved.find("alice@localhost\tsecret"), std::string::npos) << moved;
  EXPECT_EQ(moved.find("Alice@LocalHost"), std::string::npos) << moved;
  EXPECT_EQ(store.Find("alice@localhost"), "secret");
  // Forget normalizes its argument too, so a third spelling removes the same entry.
  store.Forget("ALICE@localhost");
  EXPECT_EQ(store.Find("alice@localhost"), std::nullopt);
}

TEST(JabberFiles, AccountsAndHistoryKeepEveryTextAndSkipDamagedLines) {
  lexovar::test::TemporaryFolder folder;
  const std::string accountsFile = folder.Path() + "jabber";
  SaveJabberAccounts(accountsFile, {JabberAccount{"anna@example.org", "xmpp.example.org", 5222, "home", std::string(64, 'b')},
                                    JabberAccount{"boris@example.org", "", 0, "", ""}});
  // Two damaged lines are appended: one whose JID does not parse, and one with port 99999.
  lexovar::test::WriteBytes(accountsFile, lexovar::test::ReadBytes(accountsFile) + "jabber\tnot a jid\t\t\t\t\njabber\tx@y\t\t99999\t\t\n");
  std::vector<std::string> problems;
  const auto accounts = LoadJabberAccounts(accountsFile, problems);
  ASSERT_EQ(accounts.size(), 2u);
  EXPECT_EQ(accounts[0].server, "xmpp.example.org");
  EXPECT_EQ(accounts[0].port, 5222);
  EXPECT_EQ(accounts[0].acceptedFingerprint, std::string(64, 'b'));
  // An empty port is saved and read back as 0.
  EXPECT_EQ(accounts[1].port, 0);
  // Three problems: the two damaged lines, and last a notice naming the jabber.damaged copy.
  ASSERT_EQ(problems.size(), 3u) << ::testing::PrintToString(problems);
  EXPECT_NE(problems[2].find("jabber.damaged"), std::string::npos) << "the damaged file is kept for the next save";

  // The options: written only when set, so that a line without them stays as earlier versions
  // read it; words from a later version are skipped.
  JabberAccount options{"carl@example.org", "xmpp.example.org", 0, "", ""};
  options.directTls = true;
  options.countOtherClients = true;
  SaveJabberAccounts(accountsFile, {options, JabberAccount{"dora@example.org", "", 0, "", ""}});
  const std::string written = lexovar::test::ReadBytes(accountsFile);
  // Options go in a sixth field as a comma list. dora has none, so her line ends after the fifth
  // field, the same shape as before options existed.
  EXPECT_NE(written.find("\tdirect-tls,count-other-clients\n"), std::string::npos) << written;
  EXPECT_NE(written.find("jabber\tdora@example.org\t\t\t\t\n"), std::string::npos) << written;
  // An unknown option word is skipped and the line still loads with the options it knows.
  lexovar::test::WriteBytes(accountsFile, written + "jabber\teve@example.org\t\t\t\t\tcount-other-clients,later-option\n");
  problems.clear();
  const auto withOptions = LoadJabberAccounts(accountsFile, problems);
  ASSERT_EQ(withOptions.size(), 3u) << ::testing::PrintToString(problems);
  EXPECT_TRUE(withOptions[0].directTls && withOptions[0].countOtherClients);
  EXPECT_FALSE(withOptions[1].directTls || withOptions[1].countOtherClients);
  EXPECT_TRUE(withOptions[2].countOtherClients && !withOptions[2].directTls);

  // A fixed UTC time is used so the time read back can be compared exactly.
  const QDateTime time = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
  {
    ChatHistory history(folder.Path());
    // The peer JID holds "../", and the text holds a tab and a newline. Both must survive the file
    // format.
    history.Append("anna@example.org", "../boris@example.org", HistoryLine{time, "Boris", "tab\there\nand a new line"});
    history.Save();
  }
  lexovar::test::WriteBytes(folder.Path() + "extra", "");
  ChatHistory history(folder.Path());
  const std::string file = history.FileOf("anna@example.org", "../boris@example.org");
  // rfind with position 0 equal to 0 means the path begins with the account's own history folder.
  EXPECT_EQ(file.rfind(folder.Path() + "jabber-history/anna@example.org/", 0), 0u) << file;
  // A line whose time does not parse becomes one problem. The good line before it is still read.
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
  // Even after escaping, each file name fits the usual 255-byte limit for a name.
  for (const std::string& jid : {longJid, asciiLong}) EXPECT_LE(FileNameOfJid(jid).size(), 255u) << jid;
  // The two long JIDs differ only by one letter near the end, and their shortened names must still
  // differ.
  EXPECT_NE(FileNameOfJid(longJid), FileNameOfJid(otherLong)) << "two long JIDs keep two files";

  const QDateTime time = QDateTime::fromString("2026-12-13T10:00:00Z", Qt::ISODate);
  // A file where the folder of one account's history would go: that account cannot be saved.
  lexovar::test::WriteBytes(folder.Path() + "jabber-history/broken@localhost", "not a folder");
  {
    // Save throws because the broken account's folder is blocked by a plain file.
    ChatHistory history(folder.Path());
    history.Append("broken@localhost", "bob@localhost", HistoryLine{time, "Bob", "lost for now"});
    history.Append("alice@localhost", longJid, HistoryLine{time, "Ж", "long name"});
    history.Append("alice@localhost", "bob@localhost", HistoryLine{time, "Bob", "hello"});
    EXPECT_THROW(history.Save(), std::runtime_error);
    std::vector<std::string> problems;
    // Fresh readers see alice's two histories on disk. So the failure of one account did not stop
    // the others being saved.
    EXPECT_EQ(ChatHistory(folder.Path()).Read("alice@localhost", "bob@localhost", problems).size(), 1u);
    EXPECT_EQ(ChatHistory(folder.Path()).Read("alice@localhost", longJid, problems).size(), 1u);
    // With the blocking file gone, the pending line of the failed account can be written.
    std::remove((folder.Path() + "jabber-history/broken@localhost").c_str());
    history.Save();  // what failed was kept and goes now
  }
  std::vector<std::string> problems;
  // The line that failed the first time is now read back from disk.
  EXPECT_EQ(ChatHistory(folder.Path()).Read("broken@localhost", "bob@localhost", problems).size(), 1u);
}

}  // namespace
}  // namespace lexovar::xmpp::test
