// The host's own files and inputs: replay lines, the options record, accounts, store files,
// the command line. All of them may come damaged.
#include <gtest/gtest.h>

#include "host/accounts.h"
#include "host/command_line.h"
#include "platform/options_record_file.h"
#include "host/replay_file.h"
#include "platform/text_escapes.h"
#include "platform/wide_string.h"
#include "tests/support/host_harness.h"
#include "tests/support/test_support.h"

namespace lexovar::host {
namespace {

using test::ReadBytes;
using test::TemporaryFolder;
using test::WriteBytes;

// Replay lines are tab-separated. A chat line carries protocol, account id, account name and text,
// and a conference line carries room and text. The escapes in the text come out as newline, tab,
// one backslash and carriage return, and the UTF-8 Cyrillic comes out as UTF-16.
TEST(ReplayLine, ReadsChatAndConferenceWithEscapes) {
  const auto chat = ParseReplayLine("chat\tICQ\t200\tБорис\tПривет\\nworld\\t\\\\ \\r!");
  EXPECT_FALSE(chat.conference);
  EXPECT_EQ(chat.protocol, u"ICQ");
  EXPECT_EQ(chat.accountId, u"200");
  EXPECT_EQ(chat.accountName, u"Борис");
  EXPECT_EQ(chat.text, u"Привет\nworld\t\\ \r!");

  // The tab after "text" is not taken as a separator: the last field runs to the end of the line
  // with its raw tabs kept.
  const auto conference = ParseReplayLine("conference\troom:1\ttext\twith a raw tab");
  EXPECT_TRUE(conference.conference);
  EXPECT_EQ(conference.room, u"room:1");
  EXPECT_EQ(conference.text, u"text\twith a raw tab");

  // An empty account name followed by an empty text still parses. Of the damaged cases below, only
  // the empty protocol and the empty room are rejected for being empty.
  EXPECT_EQ(ParseReplayLine("chat\tICQ\t200\t\t").accountName, u"");
}

// Each case pairs a damaged line with a fragment that the std::invalid_argument message must
// contain, so the test checks both that the line is refused and that the message says why.
TEST(ReplayLine, RejectsDamagedLinesWithAReason) {
  using namespace std::string_view_literals;
  const struct {
    // This is a string_view rather than a char pointer so that the cases built with the sv suffix
    // keep their length past the embedded NUL instead of ending at it.
    std::string_view line;
    const char* reason;
  } cases[] = {
      {"message\tICQ\t1\tA\ttext", "starts with"},
      {"chat\tICQ\t1\ttext", "expected chat"},
      {"conference\troom", "expected conference"},
      {"chat\tICQ\t1\tA\tbad \\x escape", "unknown escape"},
      {"chat\tICQ\t1\tA\tends in \\", "backslash at the end"},
      {"chat\t\t1\tA\ttext", "protocol is empty"},
      {"conference\t\ttext", "room is empty"},
      {"chat\tICQ\t1\tA\t\xC3\x28", "not UTF-8"},
      {"chat\tICQ\t\xFF\tA\ttext", "not UTF-8"},
      // The plug-in takes texts that end at a NUL: the words after it would go uncounted unsaid.
      {"chat\tICQ\t1\tA\tnul\0words after it"sv, "NUL"},
      {"chat\tICQ\t1\0x\tA\ttext"sv, "NUL"},
  };
  // A chat line with four fields, or a conference line with two, fails on the field count. The NUL
  // and bad-UTF-8 cases are refused whichever field holds them.
  for (const auto& c : cases) {
    try {
      ParseReplayLine(c.line);
      // ADD_FAILURE records the miss but lets the loop go on, so every case is still tried.
      ADD_FAILURE() << "accepted: " << c.line;
    } catch (const std::invalid_argument& error) {
      // Only a substring of the message is matched, so its wording may change around the quoted
      // fragment.
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << c.line << ": " << error.what();
    }
  }
}

// The text mixes a real CRLF, a literal backslash before n, a tab and a trailing backslash. The
// escaped form must keep these apart so that unescaping yields the same text.
TEST(TextEscapes, RoundTripEveryLineBreakAndBackslash) {
  const std::u16string text = u"a\r\nb\\n\tc Ёж\\";
  const std::string escaped = EscapeField(text);
  // No CR, LF or tab may be left in the escaped field, or it would break the tab-separated line it
  // is written into.
  EXPECT_EQ(escaped.find_first_of("\r\n\t"), std::string::npos);
  EXPECT_EQ(UnescapeField(escaped), text);
}

TEST(OptionsRecordFile, KeepsTheRecordAcrossRuns) {
  TemporaryFolder folder;
  // The test never creates the host subfolder, so saving this record depends on the folder being
  // made on the way.
  const std::string path = folder.Path() + "host/options";
  {
    OptionsRecordFile file(path);
    // Load returns a list of problems. A file that does not exist yet gives an empty list and a
    // zeroed record.
    EXPECT_TRUE(file.Load().empty());
    EXPECT_EQ(file.Record().Initialized, 0);
    auto& record = file.Record();
    record.Initialized = 1;
    record.LegacyFlags[3] = 1;
    record.LegacyParams[0] = -50;
    // The strings go in through ReplaceWideString and come back through WideStringText. The CRLF
    // pairs and the blank line at the end must survive the round trip.
    ReplaceWideString(&record.SettingsText, u"[Specific]\r\nBool1=1\r\n\r\n");
    ReplaceWideString(&record.SettingsVersion, u"2.2.0");
    file.Save();
  }
  OptionsRecordFile file(path);
  EXPECT_TRUE(file.Load().empty());
  const auto& record = file.Record();
  EXPECT_EQ(record.Initialized, 1);
  EXPECT_EQ(record.LegacyFlags[3], 1);
  EXPECT_EQ(record.LegacyParams[0], -50);
  EXPECT_EQ(WideStringText(record.SettingsText), u"[Specific]\r\nBool1=1\r\n\r\n");
  EXPECT_EQ(WideStringText(record.SettingsVersion), u"2.2.0");
  // A string that was never set comes back null, not as an empty string.
  EXPECT_EQ(record.PatternsText, nullptr);
}

TEST(OptionsRecordFile, SkipsDamagedLinesAndKeepsTheDamagedFile) {
  TemporaryFolder folder;
  const std::string path = folder.Path() + "options";
  const std::string damaged =
      "Initialized=1\nLegacyParams=1 2\nSettingsText=a\\qb\nnonsense\nSettingsVersion=2.2.0\nLegacyFlags=0 0 0 0 256\n";
  WriteBytes(path, damaged);
  OptionsRecordFile file(path);
  const auto problems = file.Load();
  // Five problems come from four bad lines; the fifth is checked only by the count. ASSERT stops
  // the test here so the indexes below cannot overrun a shorter list.
  ASSERT_EQ(problems.size(), 5u);
  EXPECT_NE(problems[0].find(path + ":2:"), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find(path + ":3:"), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find(path + ":4:"), std::string::npos) << problems[2];
  EXPECT_NE(problems[3].find(path + ":6: the number 256 is out of range"), std::string::npos) << problems[3];
  EXPECT_EQ(file.Record().Initialized, 1);
  EXPECT_EQ(WideStringText(file.Record().SettingsVersion), u"2.2.0");
  // The damaged bytes are copied unchanged beside the file under the ".damaged" suffix, so the
  // original survives a later save.
  EXPECT_EQ(ReadBytes(path + ".damaged"), damaged);
}

TEST(AccountList, KeepsAccountsContactsAndRoomsAcrossRuns) {
  TemporaryFolder folder;
  const std::string path = folder.Path() + "host/accounts";
  AccountList saved;
  // The name holds a raw tab that the tab-separated file has to escape, and contact 300 has an
  // empty name that must still load.
  saved.Add(Account{u"ICQ", u"100", u"Me\tmyself", {{u"200", u"Борис"}, {u"300", u""}}, 0});
  saved.Add(Account{u"Jabber", u"me@example.org", u"Me", {{u"anna@example.org", u"Anna"}}, 0});
  saved.Rooms().push_back(u"lexovar");
  saved.Save(path);

  AccountList loaded;
  EXPECT_TRUE(loaded.Load(path).empty());
  ASSERT_EQ(loaded.Accounts().size(), 2u);
  EXPECT_EQ(loaded.Accounts()[0].name, u"Me\tmyself");
  EXPECT_EQ(loaded.Accounts()[0].contacts.size(), 2u);
  EXPECT_EQ(loaded.Accounts()[1].contacts[0].id, u"anna@example.org");
  EXPECT_EQ(loaded.Rooms(), std::vector<std::u16string>{u"lexovar"});

  // The token is read from the loaded list, not from the saved one. FindContact looks only inside
  // the account with that token, so ICQ contact 200 is not found under Jabber's token, and token 0
  // matches nothing here.
  const intptr_t jabber = loaded.Accounts()[1].token;
  ASSERT_NE(loaded.FindContact(jabber, u"anna@example.org"), nullptr);
  EXPECT_EQ(loaded.FindContact(jabber, u"anna@example.org")->name, u"Anna");
  EXPECT_EQ(loaded.FindContact(jabber, u"200"), nullptr) << "a contact of another account";
  EXPECT_EQ(loaded.FindContact(0, u"200"), nullptr);
}

TEST(AccountList, SkipsDamagedLines) {
  TemporaryFolder folder;
  const std::string path = folder.Path() + "accounts";
  // The orphan contact comes before any account, "contact\t200" lacks a name, the room is empty
  // and the last account lacks an id. The account line ending in CRLF is still accepted.
  WriteBytes(path, "contact\t1\torphan\naccount\tICQ\t100\tMe\r\ncontact\t200\nroom\t\naccount\tICQ\t\tNo id\n"
                   "contact\t200\tBoris\n");
  AccountList list;
  EXPECT_EQ(list.Load(path).size(), 5u) << "four damaged lines and the note on the kept copy";
  ASSERT_EQ(list.Accounts().size(), 1u);
  // Boris attaches to the account from the second line, so the rejected account between them does
  // not become the one that later contacts join.
  ASSERT_EQ(list.Accounts()[0].contacts.size(), 1u);
  EXPECT_EQ(list.Accounts()[0].contacts[0].name, u"Boris");
}

TEST(CommandLine, ReadsEveryModeAndRejectsWhatIsNoCommand) {
  using Mode = HostCommand::Mode;
  const struct {
    std::vector<std::string> arguments;
    Mode mode;
    size_t top;
  } good[] = {
      {{"--profile", "p"}, Mode::Window, 0},
      {{"--profile", "p", "--replay", "m.txt"}, Mode::Replay, 0},
      {{"--replay", "m.txt", "--profile", "p", "--top", "20"}, Mode::Replay, 20},
      {{"--profile", "p", "--import-history", "h"}, Mode::ImportHistory, 0},
      {{"--profile", "p", "--import-text", "t"}, Mode::ImportText, 0},
      {{"--profile", "p", "--import-telegram", "result.json", "--top", "3"}, Mode::ImportTelegram, 3},
      {{"--profile", "p", "--import-whatsapp", "chats", "--me", "Alex"}, Mode::ImportWhatsApp, 0},
      {{"--profile", "p", "--import", "export.zip", "--me", "U42"}, Mode::ImportAny, 0},
      {{"--profile", "p", "--undo-last-import"}, Mode::UndoLastImport, 0},
      {{"--profile", "p", "--import-telegram", "r", "--count-again", "--top", "2"}, Mode::ImportTelegram, 2},
      {{"--profile", "p", "--import-history", "h", "--count-again"}, Mode::ImportHistory, 0},
      {{"--profile", "p", "--top", "5"}, Mode::TopOnly, 5},
      {{"--profile", "p", "--insights", "ICQ/1 - A"}, Mode::Insights, 0},
      {{"--help"}, Mode::Help, 0},
      {{"--profile", "p", "--add-account", "jabber", "a@b", "--password-file", "f", "--port", "5222"}, Mode::AddJabberAccount, 0},
      {{"--profile", "p", "--send", "a@b", "hello there"}, Mode::SendJabber, 0},
      {{"--profile", "p", "--replay", "m.txt", "--via-xmpp"}, Mode::Replay, 0},
      {{"--version"}, Mode::Version, 0},
      {{}, Mode::Window, 0},
      {{"--replay", "m.txt"}, Mode::Replay, 0},
  };
  for (const auto& c : good) {
    const auto command = ParseCommandLine(c.arguments);
    EXPECT_EQ(command.mode, c.mode);
    EXPECT_EQ(command.top, c.top);
  }
  // The refused lists include a missing value, a --top of 0 or a non-number, two modes at once, an
  // unknown option, --add-account without a password file or with port 70000, --send without text,
  // and options used outside their mode.
  const std::vector<std::string> bad[] = {
      {"--profile"}, {"--profile", "p", "--top", "0"}, {"--profile", "p", "--top", "x"},
      {"--profile", "p", "--replay", "a", "--import-text", "b"}, {"--profile", "p", "--colour", "red"},
      {"--profile", "p", "--insights", "_total", "--replay", "a"},
      {"--profile", "p", "--add-account", "jabber", "a@b"}, {"--profile", "p", "--add-account", "icq", "1", "--password-file", "f"},
      {"--profile", "p", "--add-account", "jabber", "a@b", "--password-file", "f", "--port", "70000"},
      {"--profile", "p", "--send", "a@b"}, {"--profile", "p", "--via-xmpp"},
      {"--profile", "p", "--import-whatsapp", "a", "--import-telegram", "b"},
      {"--profile", "p", "--import-text", "t", "--me", "Alex"}, {"--profile", "p", "--import-whatsapp", "a", "--me"},
      {"--profile", "p", "--top", "3", "--count-again"},
      {"--profile", "p", "--undo-last-import", "--import-text", "t"},
  };
  // Each list gets its own EXPECT_THROW, so one list that is wrongly accepted does not hide the
  // rest.
  for (const auto& arguments : bad) EXPECT_THROW(ParseCommandLine(arguments), std::invalid_argument);
  // --me again: every name given is the user.
  EXPECT_EQ(ParseCommandLine({"--profile", "p", "--import-whatsapp", "c", "--me", "Alex", "--me", "Alex D"}).me, "Alex\nAlex D");
}

TEST(CommandLine, ExportAndReportTakeTheirOwnOptions) {
  // --export-csv takes "-" as its input and --account picks the account. Without --account the
  // account is "_total", as the next line shows.
  const auto csv = ParseCommandLine({"--profile", "p", "--export-csv", "-", "--account", "ICQ/1 - A"});
  EXPECT_EQ(csv.mode, HostCommand::Mode::ExportCsv);
  EXPECT_EQ(csv.input, "-");
  EXPECT_EQ(csv.account, "ICQ/1 - A");
  EXPECT_EQ(ParseCommandLine({"--profile", "p", "--export-csv", "w.csv"}).account, "_total");
  const auto report = ParseCommandLine({"--profile", "p", "--report", "r.html", "--report-accounts", "0"});
  EXPECT_EQ(report.mode, HostCommand::Mode::Report);
  EXPECT_EQ(report.reportAccounts, 0u);
  // Without --report-accounts a report takes 50 accounts, while an explicit 0 is kept as 0.
  EXPECT_EQ(ParseCommandLine({"--profile", "p", "--report", "r.html"}).reportAccounts, 50u);
  // --account is refused without --export-csv and with --report, and --report-accounts is refused
  // with --export-csv or when negative. Report and export also exclude each other.
  const std::vector<std::string> bad[] = {
      {"--profile", "p", "--account", "_total"},
      {"--profile", "p", "--report", "r.html", "--account", "_total"},
      {"--profile", "p", "--export-csv", "w.csv", "--report-accounts", "3"},
      {"--profile", "p", "--report", "r.html", "--report-accounts", "-1"},
      {"--profile", "p", "--report", "r.html", "--export-csv", "w.csv"},
  };
  for (const auto& arguments : bad) EXPECT_THROW(ParseCommandLine(arguments), std::invalid_argument);
}

TEST(CommandLine, GroupingAndVersusBelongToTheInsights) {
  const auto both = ParseCommandLine({"--insights", "_total", "--group", "case", "--group", "forms", "--versus", "ICQ/1 - A"});
  // "case" then "forms" comes out as "forms,case". Repeated and comma-joined groups are merged
  // into one fixed order, whatever order they are given in.
  EXPECT_EQ(both.group, "forms,case");
  EXPECT_EQ(both.versus, "ICQ/1 - A");
  EXPECT_EQ(ParseCommandLine({"--export-csv", "-", "--group", "forms"}).group, "forms");
  EXPECT_EQ(ParseCommandLine({"--insights", "_total", "--group", "case,forms"}).group, "forms,case");
  // An unknown or empty group is refused. --group is refused with --top but allowed with
  // --export-csv, while --versus is refused with --export-csv.
  const std::vector<std::string> bad[] = {
      {"--insights", "_total", "--group", "stems"},
      {"--insights", "_total", "--group", ""},
      {"--top", "3", "--group", "forms"},
      {"--export-csv", "-", "--versus", "_total"},
  };
  for (const auto& arguments : bad) EXPECT_THROW(ParseCommandLine(arguments), std::invalid_argument);
}

}  // namespace
}  // namespace lexovar::host
