// lexovar-host run as a program on a temporary profile with the built plug-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

#include <QProcess>

#include "tests/host/host_profile.h"
#include "tests/support/html_reader.h"

namespace lexovar::host::test {
namespace {

// What one run of the host gave back: its exit code, its standard output as text and as raw bytes,
// and its error output.
struct HostRun {
  // Stays -1 when the process did not end normally, a value that no test below expects, so a crash
  // fails every exit-code check.
  int exitCode = -1;
  QString out;
  QString errors;
  // The same standard output kept as bytes, for the byte-exact checks of CSV and HTML printed to
  // "-".
  QByteArray outBytes;
};

// Runs the host binary with the given arguments, waits up to 120 seconds for it to finish, and
// only then reads both outputs whole.
HostRun RunHost(const QStringList& arguments) {
  QProcess process;
  process.start(LEXOVAR_HOST_BINARY, arguments);
  process.waitForFinished(120000);
  const QByteArray out = process.readAllStandardOutput();
  // The exit code counts only after a normal exit; a crash is turned into -1 here.
  return HostRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, QString::fromUtf8(out),
                 QString::fromUtf8(process.readAllStandardError()), out};
}

// Each test gets a fresh HostProfile as its member and runs the host against it.
class HeadlessHost : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = MissingPluginReason();
    // A skip in SetUp stops the test body, so no run is made without the built plug-in.
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  HostProfile profile;
};

// Of the eight lines, 2, 5 and 6 are sent; 1 is a comment and 3 is blank; 4 lacks fields, 7 is
// over 1 MiB and 8 has an unknown escape, and each of those three is reported with its line number
// without ending the run.
TEST_F(HeadlessHost, ReplaysMessagesIntoStoreFilesAndSkipsBadLines) {
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay,
                            "# a comment\n"
                            "chat\tICQ\t200\tBoris\tHello world, hello!\n"
                            "\n"
                            "chat\tICQ\t200\n"
                            "chat\tJabber\tanna@example.org\tAnna\tПривет\\r\\nмир\n"
                            "conference\troom:1\tworld peace\n"
                            "chat\tICQ\t200\tBoris\t" +
                                std::string(1 << 20, 'x') + "\nchat\tICQ\t200\tBoris\tbad \\q escape\n");
  // --top 2 prints the two most used words after the replay.
  const HostRun run = RunHost({"--profile", QString::fromStdString(profile.Path()), "--replay", QString::fromStdString(replay),
                           "--top", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("messages.txt:4:")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("messages.txt:7: longer than 1048576 bytes")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("messages.txt:8:")) << run.errors.toStdString();
  EXPECT_TRUE(run.out.contains("Sent 3 messages")) << run.out.toStdString();
  // World is used twice: once by account 200 and once in the room.
  EXPECT_TRUE(run.out.contains("World  2")) << run.out.toStdString();

  // Store files hold sorted "Word=count" lines ending in CRLF, with each word capitalised and
  // punctuation dropped: "Hello world, hello!" gives Hello 2 and World 1.
  EXPECT_EQ(profile.StoreFile("ICQ", "200 - Boris"), u"Hello=2\r\nWorld=1\r\n");
  EXPECT_EQ(profile.StoreFile("Jabber", "anna@example.org - Anna"), u"Мир=1\r\nПривет=1\r\n");
  // The room "room:1" is stored under the name room1, without the colon.
  EXPECT_EQ(profile.StoreFile("Conference", "room1"), u"Peace=1\r\nWorld=1\r\n");
  // The total under None is the sum of the three accounts: Hello 2, Peace 1, World 1+1, and the
  // two Cyrillic words once each.
  EXPECT_EQ(profile.StoreFile("None", "_total"), u"Hello=2\r\nPeace=1\r\nWorld=2\r\nМир=1\r\nПривет=1\r\n");
  // The host keeps the plug-in's settings in host/options beside the profile's store.
  EXPECT_TRUE(lexovar::test::ReadBytes(profile.Path() + "host/options").find("Initialized=1") != std::string::npos)
      << "the plug-in's settings are kept for the next run";
}

// A save that cannot write is no success: the run says so and fails, the files stay as they were.
TEST_F(HeadlessHost, ARunWhoseCountsCannotBeSavedFails) {
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t200\tBoris\tHello world\n");
  const QString path = QString::fromStdString(profile.Path());
  // The first run must save, so that the store folders exist before one is replaced.
  ASSERT_EQ(RunHost({"--profile", path, "--replay", QString::fromStdString(replay)}).exitCode, 0);
  std::filesystem::remove_all(profile.Path() + "Plugins/LexovarII/base/None");
  // A plain file now stands where the None folder holding _total was, so the second run cannot
  // write _total.
  lexovar::test::WriteBytes(profile.Path() + "Plugins/LexovarII/base/None", "a file where the folder of _total was");
  const HostRun run = RunHost({"--profile", path, "--replay", QString::fromStdString(replay)});
  // Exit 1 marks the failed save, not a bad command line, which would be 2.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.errors.contains("The counts could not be saved in")) << run.errors.toStdString();
}

// Boris wrote Hello 2, World 1 (N = 3) in a total of 7 words (Hello 2, Peace 1, World 2, Мир 1,
// Привет 1): TTR 2/3, Guiraud 2/sqrt 3, Herdan ln 2/ln 3, Yule 10^4 (4 + 1 - 3)/9, Honore
// 100 ln 3/(1 - 1/2), HD-D none below 42 words, Maas (ln 3 - ln 2)/(ln 3)^2. Against the other
// 4 words Hello has G2 = 4 ln(7/3) = 3.39, short of the 5.02 that two words tested ask for: no key
// words. Against Anna alone (Привет, Мир), both of Boris's words are only his, but too few.
TEST_F(HeadlessHost, PrintsTheInsightsOfAnAccount) {
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay,
                            "chat\tICQ\t200\tBoris\tHello world, hello!\n"
                            "chat\tJabber\tanna@example.org\tAnna\tПривет мир\n"
                            "conference\troom:1\tworld peace\n");
  const QString path = QString::fromStdString(profile.Path());
  ASSERT_EQ(RunHost({"--profile", path, "--replay", QString::fromStdString(replay)}).exitCode, 0);
  const HostRun boris = RunHost({"--profile", path, "--insights", "ICQ/200 - Boris"});
  EXPECT_EQ(boris.exitCode, 0) << boris.errors.toStdString();
  // Printed to nine significant digits: 2/3 = 0.666666667, 2/1.732 = 1.15470054, 0.6931/1.0986 =
  // 0.630929754, 20000/9 = 2222.22222, 109.861/0.5 = 219.722458, 0.4055/1.2069 = 0.335942216; hdd
  // is "-" under 42 words.
  EXPECT_EQ(boris.out.toStdString(),
            "words\t3\ndistinct\t2\nonce\t1\nttr\t0.666666667\nguiraud\t1.15470054\nherdan\t0.630929754\n"
            "yule\t2222.22222\nhonore\t219.722458\nhdd\t-\nmaas\t0.335942216\n");
  // With case and forms grouped, the total still has 7 words and 5 distinct: none of its words
  // fall together.
  const HostRun grouped = RunHost({"--profile", path, "--insights", "_total", "--group", "case", "--group", "forms"});
  EXPECT_EQ(grouped.exitCode, 0) << grouped.errors.toStdString();
  EXPECT_TRUE(grouped.out.startsWith("words\t7\ndistinct\t5\n")) << grouped.out.toStdString();
  const HostRun versus = RunHost({"--profile", path, "--insights", "ICQ/200 - Boris", "--versus", "Jabber/anna@example.org - Anna"});
  EXPECT_EQ(versus.exitCode, 0) << versus.errors.toStdString();
  // With --versus only key words are printed, and none pass the threshold, so the output is empty.
  EXPECT_EQ(versus.out, "");
  const HostRun total = RunHost({"--profile", path, "--insights", "_total"});
  EXPECT_EQ(total.exitCode, 0) << total.errors.toStdString();
  EXPECT_TRUE(total.out.startsWith("words\t7\ndistinct\t5\nonce\t3\n")) << total.out.toStdString();
  EXPECT_FALSE(total.out.contains("keyness")) << "the total has nothing to differ from";
  const HostRun nobody = RunHost({"--profile", path, "--insights", "ICQ/999 - Nobody"});
  // An account missing from the store ends with 1 and names it.
  EXPECT_EQ(nobody.exitCode, 1);
  EXPECT_TRUE(nobody.errors.contains("No account ICQ/999 - Nobody")) << nobody.errors.toStdString();
  const HostRun nobodyElse = RunHost({"--profile", path, "--insights", "_total", "--versus", "ICQ/999 - Nobody"});
  // A missing --versus account fails the same way, even when the main account exists.
  EXPECT_EQ(nobodyElse.exitCode, 1);
}

// Own blocks of a text history on Mon 30 Dec 2024, Thu 2 Jan 2025 and Wed 15 Jan 2025, worked
// out by hand by month, ISO week and day, and the words of a period for --top, --insights,
// --export-csv and --report.
TEST_F(HeadlessHost, PrintsTheTimelineOfAnAccountByPeriod) {
  const std::string folder = profile.Path() + "texts/";
  // The first block is an incoming message and is not counted; the three own blocks are dated
  // day/month/year, giving 30 Dec 2024, 2 Jan 2025 and 15 Jan 2025.
  lexovar::test::WriteBytes(folder + "300.txt",
                            "QIP2005 history\r\n"
                            "--------------------------------------<-\r\nAnna (09:00:00 1/12/2024)\r\nhello\r\n"
                            "-------------------------------------->-\r\nMe (10:00:00 30/12/2024)\r\napple banana apple\r\n"
                            "-------------------------------------->-\r\nMe (11:00:00 2/01/2025)\r\nbanana cherry\r\n"
                            "-------------------------------------->-\r\nMe (09:00:00 15/01/2025)\r\ncherry cherry date\r\n");
  const QString path = QString::fromStdString(profile.Path());
  // Text histories are stored under ICQ with the number from the file name, 300.
  const HostRun import = RunHost({"--profile", path, "--import-text", QString::fromStdString(folder)});
  ASSERT_EQ(import.exitCode, 0) << import.errors.toStdString();
  struct TCase {
    QStringList Options;
    const char* Lines;
  };
  const QStringList anna{"--timeline", "ICQ/300 - Anna"}, top{"--top", "1"};
  // Columns are words, distinct words and words first used in that period: December has apple,
  // banana, apple (3, 2, 2); January has banana, cherry, cherry, cherry, date (5, 3, with cherry
  // and date new: 2).
  const TCase cases[] = {
      {anna, "2024-12\t3\t2\t2\n2025-01\t5\t3\t2\n"},
      {anna + QStringList{"--by", "week"}, "2025-W01\t5\t3\t3\n2025-W03\t3\t2\t1\n"},
      {anna + QStringList{"--by", "year", "--to", "2024"}, "2024\t3\t2\t2\n"},
      {anna + QStringList{"--word", "cherry", "--by", "day"}, "2025-01-02\t1\n2025-01-15\t2\n"},
      {anna + QStringList{"--by", "day", "--from", "2025-01-02", "--to", "2025-01-14"}, "2025-01-02\t2\t2\t1\n"},
      // The most used words of a period, as the timeline dates them.
      {top + QStringList{"--from", "2025-01"}, "   1. Cherry  3\n"},
      {top + QStringList{"--to", "2024-12-31"}, "   1. Apple  2\n"},
  };
  // Each case adds its options to --profile and must print exactly the listed lines.
  for (const TCase& test : cases) {
    const HostRun run = RunHost(QStringList{"--profile", path} + test.Options);
    EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
    EXPECT_EQ(run.out.toStdString(), test.Lines) << test.Options.join(' ').toStdString();
  }
  // 30 February is no date: the run fails with 1 and names the date it rejected.
  const HostRun badDate = RunHost({"--profile", path, "--timeline", "_total", "--from", "2025-02-30"});
  EXPECT_EQ(badDate.exitCode, 1);
  EXPECT_TRUE(badDate.errors.contains("2025-02-30")) << badDate.errors.toStdString();
  const HostRun stray = RunHost({"--profile", path, "--top", "3", "--by", "day"});
  // An option of another command is a usage error, exit 2.
  EXPECT_EQ(stray.exitCode, 2) << "--by belongs to --timeline";
  const HostRun insights = RunHost({"--profile", path, "--insights", "ICQ/300 - Anna", "--from", "2025-01"});
  // Insights over January count only its five own words, three of them distinct.
  EXPECT_TRUE(insights.out.startsWith("words\t5\ndistinct\t3\n")) << insights.out.toStdString() << insights.errors.toStdString();
  const HostRun csv = RunHost({"--profile", path, "--export-csv", "-", "--account", "ICQ/300 - Anna", "--to", "2024"});
  // Up to the end of 2024 only the December block counts, which has no cherry.
  EXPECT_TRUE(csv.out.contains("Apple") && csv.out.contains("Banana") && !csv.out.contains("Cherry")) << csv.out.toStdString();
  const std::string report = profile.Path() + "period.html";
  ASSERT_EQ(RunHost({"--profile", path, "--report", QString::fromStdString(report), "--from", "2025-01"}).exitCode, 0);
  const std::string html = lexovar::test::ReadBytes(report);
  // From January on the report holds cherry but not apple, which was used only in December.
  EXPECT_TRUE(html.find("Cherry") != std::string::npos && html.find("Apple") == std::string::npos && html.find("2025-01-01") != std::string::npos);
  // The report's chart titles each month with its word count: January has 5.
  EXPECT_NE(html.find("<title>2025-01 5</title>"), std::string::npos) << "the period's words over time";
  const HostRun emptyPeriod = RunHost({"--profile", path, "--top", "1", "--from", "2030"});
  // A period with no dated words fails rather than printing an empty list.
  EXPECT_EQ(emptyPeriod.exitCode, 1);
  EXPECT_TRUE(emptyPeriod.errors.contains("No words dated in that period")) << emptyPeriod.errors.toStdString();
  // A period that ends before it starts is said to be one, by every command that takes a period
  // (the timeline printed nothing and succeeded); a single day, or a day within its month, is none.
  for (const QStringList& command : {QStringList{"--timeline", "_total"}, QStringList{"--top", "1"},
                                     QStringList{"--report", QString::fromStdString(report)}}) {
    // February first to 31 January ends before it starts, and every command taking a period must
    // fail with 1.
    const HostRun reversed = RunHost(QStringList{"--profile", path} + command + QStringList{"--from", "2025-02", "--to", "2025-01-31"});
    EXPECT_EQ(reversed.exitCode, 1) << command.join(' ').toStdString();
    EXPECT_TRUE(reversed.errors.contains("starts (--from) after it ends (--to)")) << reversed.errors.toStdString();
  }
  // A --to month ends on its last day, so 15 January to the month 2025-01 is not reversed.
  EXPECT_EQ(RunHost({"--profile", path, "--timeline", "_total", "--from", "2025-01-15", "--to", "2025-01"}).exitCode, 0);
}

// The store is read before a save and the new counts are added: two runs of one word give 2.
TEST_F(HeadlessHost, AddsToTheCountsOfEarlierRuns) {
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t200\tBoris\tagain\n");
  const QStringList arguments{"--profile", QString::fromStdString(profile.Path()), "--replay", QString::fromStdString(replay)};
  ASSERT_EQ(RunHost(arguments).exitCode, 0);
  ASSERT_EQ(RunHost(arguments).exitCode, 0);
  EXPECT_EQ(profile.StoreFile("ICQ", "200 - Boris"), u"Again=2\r\n");
}

TEST_F(HeadlessHost, ImportsBothKindsOfHistoryAndTellsEachFile) {
  const QString path = QString::fromStdString(profile.Path());
  // Each file the import reads is named in its output, and --top 3 lists the words after the
  // import.
  const HostRun history = RunHost({"--profile", path, "--import-history", LEXOVAR_DEMO_DIR "History", "--top", "3"});
  EXPECT_EQ(history.exitCode, 0) << history.errors.toStdString();
  for (const char* file : {"InfICQ_100000.ysv", "InfICQ2_100001.ysv", "Jabber_100002.ysv"}) {
    EXPECT_TRUE(history.out.contains(file)) << history.out.toStdString();
  }
  EXPECT_TRUE(history.out.contains("   3. ")) << "the top words after the import";
  const std::u16string totalAfterHistory = profile.StoreFile("None", "_total");
  EXPECT_FALSE(totalAfterHistory.empty());

  const HostRun text = RunHost({"--profile", path, "--import-text", LEXOVAR_DEMO_DIR "TextHistory"});
  EXPECT_EQ(text.exitCode, 0) << text.errors.toStdString();
  for (const char* file : {"200000.txt", "200001.txt", "200002.txt", "200003.txt"}) {
    EXPECT_TRUE(text.out.contains(file)) << text.out.toStdString();
  }
  // The text histories add to the counts of the history import before them.
  EXPECT_NE(profile.StoreFile("None", "_total"), totalAfterHistory) << "the text histories add to the counts";

  // Imported again, the same files count nothing; --count-again counts them once more.
  const std::u16string totalAfterBoth = profile.StoreFile("None", "_total");
  for (const auto& [option, folder] : {std::pair{"--import-history", "History"}, std::pair{"--import-text", "TextHistory"}}) {
    const HostRun again = RunHost({"--profile", path, option, QString(LEXOVAR_DEMO_DIR) + folder});
    // The ledger knows every file from the first imports, so a second import finds no new own
    // messages.
    EXPECT_TRUE(again.out.contains("your messages: 0 new")) << again.out.toStdString();
  }
  EXPECT_EQ(profile.StoreFile("None", "_total"), totalAfterBoth);
  // --count-again counts files the ledger already holds, so the total changes.
  ASSERT_EQ(RunHost({"--profile", path, "--import-text", LEXOVAR_DEMO_DIR "TextHistory", "--count-again"}).exitCode, 0);
  EXPECT_NE(profile.StoreFile("None", "_total"), totalAfterBoth);

  const HostRun missing = RunHost({"--profile", path, "--import-text", path + "no such folder"});
  // A folder that does not exist fails the import and is named in the error.
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(missing.errors.contains("no such folder does not exist")) << missing.errors.toStdString();
}

// A pipe without a writer, a device, a folder of nothing readable: each import ends at once, with
// the reason, and fails; nothing waits on the pipe or reads /dev/zero without end.
TEST_F(HeadlessHost, AnImportOfWhatItCannotReadEndsAtOnceWithTheReason) {
  const QString path = QString::fromStdString(profile.Path());
  lexovar::test::TemporaryFolder files;
  const std::string pipe = files.Path() + "WhatsApp Chat with Pipe.txt";
  // A pipe with no writer: opening it to read would wait without end.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string zero = files.Path() + "WhatsApp Chat with Zero.txt";
  // A chat export name that points at a device, which would never end if read.
  std::filesystem::create_symlink("/dev/zero", zero);
  const std::string nothing = files.Path() + "nothing/";
  std::filesystem::create_directories(nothing + "channel");
  // The folder's result.json is a pipe as well, so nothing readable is left in it.
  ASSERT_EQ(::mkfifo((nothing + "result.json").c_str(), 0600), 0);
  lexovar::test::WriteBytes(nothing + "users.json", "[]");
  // These two files and the channel folder are the layout that the message expected below names.
  lexovar::test::WriteBytes(nothing + "channels.json", "[]");
  const struct {
    const char* option;
    std::string path;
    const char* reason;
  } cases[] = {
      {"--import", pipe, "is neither a file nor a folder (a pipe, a device or a socket)"},
      {"--import-whatsapp", pipe, "is neither a file nor a folder"},
      {"--import-telegram", pipe, "is neither a file nor a folder"},
      {"--import-whatsapp", zero, "is neither a file nor a folder"},
      {"--import", nothing, "holds no chat export or history that this program reads"},
      {"--import", nothing, "result.json skipped: neither a file nor a folder"},
      {"--import", nothing, "this looks like an unpacked Slack export"},
      {"--import-telegram", nothing, "result.json skipped"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(std::string(test.option) + " " + test.path);
    // --me is given so that no import stops to ask who the user is.
    const HostRun run = RunHost({"--profile", path, test.option, QString::fromStdString(test.path), "--me", "Alex"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.contains(test.reason)) << run.out.toStdString();
    // Every such import ends with the message that it did not finish, on the error output.
    EXPECT_TRUE(run.errors.contains("did not finish")) << run.errors.toStdString();
  }
}

// A Telegram export cut short: what came before the cut is counted and kept, and the exit status
// (3) says the run was not whole, which "nothing could be read" would have denied.
TEST_F(HeadlessHost, AnExportReadInPartKeepsItsWordsAndEndsWithStatusThree) {
  const QString path = QString::fromStdString(profile.Path());
  lexovar::test::TemporaryFolder files;
  // The second message's text is cut inside its string, so the JSON never closes; the first
  // message is whole.
  lexovar::test::WriteBytes(files.Path() + "result.json",
                            R"({"name": "Anna", "type": "personal_chat", "id": 42, "messages": [)"
                            R"({"id": 1, "type": "message", "date": "2024-03-01T10:00:00", "from": "Alex", "from_id": "user1",)"
                            R"( "text": "привет мир"}, {"id": 2, "type": "message", "from": "Alex", "text": "cut)");
  const HostRun run = RunHost({"--profile", path, "--import", QString::fromStdString(files.Path()), "--me", "Alex"});
  // 3 means the run counted something but did not read everything.
  EXPECT_EQ(run.exitCode, 3) << run.errors.toStdString();
  EXPECT_TRUE(run.out.contains("damaged files read only in part: 1")) << run.out.toStdString();
  EXPECT_FALSE(run.out.contains("nothing could be read")) << run.out.toStdString();
  EXPECT_TRUE(run.errors.contains("read only in part")) << run.errors.toStdString();
  // Only the whole message's two words reach the total.
  EXPECT_EQ(profile.StoreFile("None", "_total"), u"Мир=1\r\nПривет=1\r\n");
}

// WhatsApp chats do not say who the user is: the first run lists the senders and stops with 2,
// the run with --me counts; a Telegram account export knows its owner; a single file imports too.
TEST_F(HeadlessHost, ImportsChatExportsAndAsksWhoTheUserIs) {
  const QString path = QString::fromStdString(profile.Path());
  // Without --me the import stops with 2 and lists each sender with a count.
  const HostRun unknown = RunHost({"--profile", path, "--import-whatsapp", LEXOVAR_DEMO_DIR "WhatsApp", "--top", "3"});
  EXPECT_EQ(unknown.exitCode, 2) << unknown.errors.toStdString();
  EXPECT_TRUE(unknown.out.contains("    Alex Demo (61)")) << unknown.out.toStdString();
  EXPECT_TRUE(unknown.errors.contains("--me NAME")) << unknown.errors.toStdString();
  EXPECT_FALSE(unknown.out.contains("   1. ")) << "no words listed after a stop";
  // A stopped import saves nothing, so the total is still empty.
  EXPECT_TRUE(profile.StoreFile("None", "_total").empty());

  // With --me naming one of the listed senders the same import counts and succeeds.
  const HostRun whatsapp = RunHost({"--profile", path, "--import-whatsapp", LEXOVAR_DEMO_DIR "WhatsApp", "--me", "Alex Demo"});
  EXPECT_EQ(whatsapp.exitCode, 0) << whatsapp.errors.toStdString();
  EXPECT_TRUE(whatsapp.out.contains("WhatsApp Chat - Bob Smith.zip.......")) << whatsapp.out.toStdString();
  EXPECT_FALSE(profile.StoreFile("WhatsApp", "Анна - Анна").empty());

  // A single export file can be imported without its folder.
  const HostRun telegram = RunHost({"--profile", path, "--import-telegram", LEXOVAR_DEMO_DIR "Telegram/result.json", "--top", "3"});
  EXPECT_EQ(telegram.exitCode, 0) << telegram.errors.toStdString();
  EXPECT_TRUE(telegram.out.contains("Book club 2.......")) << telegram.out.toStdString();
  EXPECT_TRUE(telegram.out.contains("   3. ")) << telegram.out.toStdString();
  EXPECT_FALSE(profile.StoreFile("Telegram", "1000 - Анна").empty());
  const std::u16string total = profile.StoreFile("None", "_total");
  EXPECT_FALSE(total.empty());

  // The folder holds the same export just imported, so the ledger marks it as counted before.
  const HostRun again = RunHost({"--profile", path, "--import-telegram", LEXOVAR_DEMO_DIR "Telegram"});
  EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
  EXPECT_TRUE(again.out.contains("counted before")) << again.out.toStdString();
  EXPECT_EQ(profile.StoreFile("None", "_total"), total) << "a second import of the same export counts nothing";
  const HostRun whatsappAgain = RunHost({"--profile", path, "--import-whatsapp", LEXOVAR_DEMO_DIR "WhatsApp", "--count-again"});
  // No --me is given: the user chosen in the earlier run is taken from the profile.
  EXPECT_EQ(whatsappAgain.exitCode, 0) << "the user chosen before is remembered: " << whatsappAgain.errors.toStdString();
  EXPECT_NE(profile.StoreFile("None", "_total"), total) << "--count-again counts once more";

  // A mistaken import is one command to repair, once.
  const HostRun undo = RunHost({"--profile", path, "--undo-last-import"});
  // Undo takes back the last import, the --count-again one, which brings the total back to what it
  // was before it.
  EXPECT_EQ(undo.exitCode, 0) << undo.errors.toStdString();
  EXPECT_TRUE(undo.out.contains("words taken back")) << undo.out.toStdString();
  EXPECT_EQ(profile.StoreFile("None", "_total"), total);
  const HostRun undoAgain = RunHost({"--profile", path, "--undo-last-import"});
  // The undone import cannot be taken back twice: the second undo fails with 1.
  EXPECT_EQ(undoAgain.exitCode, 1);
  EXPECT_TRUE(undoAgain.errors.contains("no import to take back")) << undoAgain.errors.toStdString();
}

// The plug-in writes the file; "-" prints the same bytes. Equal counts keep the code-unit order.
TEST_F(HeadlessHost, ExportsAnAccountAsCsvToAFileOrToStandardOutput) {
  const QString path = QString::fromStdString(profile.Path());
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t200\tBoris\tzebra apple zebra Мир\n"
                                    "chat\tJabber\tanna@example.org\tAnna\tapple\n");
  ASSERT_EQ(RunHost({"--profile", path, "--replay", QString::fromStdString(replay)}).exitCode, 0);

  const std::string file = profile.Path() + "out/total.csv";
  std::filesystem::create_directories(profile.Path() + "out");
  const HostRun toFile = RunHost({"--profile", path, "--export-csv", QString::fromStdString(file)});
  EXPECT_EQ(toFile.exitCode, 0) << toFile.errors.toStdString();
  // Written to a file, the CSV prints nothing on standard output.
  EXPECT_TRUE(toFile.outBytes.isEmpty());
  EXPECT_EQ(lexovar::test::ReadBytes(file),
            "\xEF\xBB\xBFWord,Used,Rank\r\nApple,2,1\r\nZebra,2,1\r\n\xD0\x9C\xD0\xB8\xD1\x80,1,3\r\n");
  const HostRun toOut = RunHost({"--profile", path, "--export-csv", "-"});
  EXPECT_EQ(toOut.exitCode, 0) << toOut.errors.toStdString();
  // "-" prints the same bytes that went to the file.
  EXPECT_EQ(toOut.outBytes.toStdString(), lexovar::test::ReadBytes(file));

  const HostRun oneAccount = RunHost({"--profile", path, "--export-csv", "-", "--account", "Jabber/anna@example.org - Anna"});
  // --account limits the export to one account's counts, ranked on their own.
  EXPECT_EQ(oneAccount.outBytes.toStdString(), "\xEF\xBB\xBFWord,Used,Rank\r\nApple,1,1\r\n");
  const HostRun unknown = RunHost({"--profile", path, "--export-csv", "-", "--account", "ICQ/nobody"});
  EXPECT_EQ(unknown.exitCode, 1);
  // An account name not in the store fails with 1 and is named.
  EXPECT_TRUE(unknown.errors.contains("No account ICQ/nobody in the store")) << unknown.errors.toStdString();
}

TEST_F(HeadlessHost, WritesTheReportWithTheChosenNumberOfAccounts) {
  const QString path = QString::fromStdString(profile.Path());
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t200\tBoris\tone two three\nconference\troom\tfour\n");
  ASSERT_EQ(RunHost({"--profile", path, "--replay", QString::fromStdString(replay)}).exitCode, 0);
  const std::string file = profile.Path() + "report.html";
  // --report-accounts 1 keeps one account article in the report.
  const HostRun run = RunHost({"--profile", path, "--report", QString::fromStdString(file), "--report-accounts", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  const lexovar::test::HtmlDocument page(lexovar::test::ReadBytes(file));
  // The first summary list's figures for one account with three words and a room with one.
  EXPECT_EQ(page.Texts("//section[@id='summary']/dl[1]//dd"), (std::vector<std::string>{"2", "4", "4"}));
  EXPECT_EQ(page.Texts("//article//span[@class='name']"), std::vector<std::string>{"200 - Boris"});
  // A path in a folder that does not exist fails with 1 and names the path.
  const HostRun unwritable = RunHost({"--profile", path, "--report", path + "missing/report.html"});
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_TRUE(unwritable.errors.contains("missing/report.html")) << unwritable.errors.toStdString();
  // Writing to a folder fails with the system's own error text.
  const HostRun toFolder = RunHost({"--profile", path, "--report", path});
  EXPECT_EQ(toFolder.exitCode, 1);
  EXPECT_TRUE(toFolder.errors.contains("Is a directory")) << toFolder.errors.toStdString();
  // "-" prints the HTML to standard output, with the same account articles as the file.
  const HostRun toOut = RunHost({"--profile", path, "--report", "-", "--report-accounts", "1"});
  EXPECT_EQ(toOut.exitCode, 0) << toOut.errors.toStdString();
  const lexovar::test::HtmlDocument printed(toOut.outBytes.toStdString());
  EXPECT_EQ(printed.Texts("//article//span[@class='name']"), std::vector<std::string>{"200 - Boris"});
}

// Commands that only read the counts leave every store file, the ledger and the host's options
// as they were: the same inode, the same time, no temporary file.
TEST_F(HeadlessHost, ReadOnlyCommandsWriteNoStoreFile) {
  const QString path = QString::fromStdString(profile.Path());
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t200\tBoris\tone two three\nconference\troom\tfour\n");
  ASSERT_EQ(RunHost({"--profile", path, "--replay", QString::fromStdString(replay)}).exitCode, 0);
  const std::string base = profile.PluginFolder() + "base";
  // The report reads the timeline, whose SQLite files come and go beside it while it is open:
  // the folder's own time may change, nothing in it may.
  const auto stampsInBase = [&] {
    lexovar::test::FolderStamps stamps = lexovar::test::StampsUnder(base);
    stamps.erase(base);
    return stamps;
  };
  const lexovar::test::FolderStamps before = stampsInBase();
  // Both files must exist first, or the comparison would not cover the ledger and the timeline at
  // all.
  ASSERT_TRUE(before.contains(base + "/counted.txt") && before.contains(base + "/timeline.sqlite3"));
  const std::string options = profile.Path() + "host/options";
  const lexovar::test::FileStamp optionsBefore = lexovar::test::StampOf(options);
  const QStringList commands[] = {{"--top", "1"},
                                  {"--insights", "_total"},
                                  {"--export-csv", "-"},
                                  {"--report", path + "report.html"}};
  for (const QStringList& command : commands) {
    const HostRun run = RunHost(QStringList{"--profile", path} + command);
    EXPECT_EQ(run.exitCode, 0) << command.join(' ').toStdString() << run.errors.toStdString();
    // Inode and time of each file under base, and the set of files, are all compared, so a
    // temporary file left behind fails too.
    EXPECT_EQ(stampsInBase(), before) << command.join(' ').toStdString();
    EXPECT_EQ(lexovar::test::StampOf(options), optionsBefore) << command.join(' ').toStdString();
  }
  // The report was written outside base; it must still hold the monthly table read from the
  // timeline.
  EXPECT_NE(lexovar::test::ReadBytes(profile.Path() + "report.html").find("<table class=\"months\""), std::string::npos)
      << "a plain report has the over-time section of a timeline no save has opened";
}

// Run from the build folder, the host fills a new profile with the build's plug-in, so that
// `build/host/lexovar-host --profile NEW` works at once.
TEST(HeadlessHostFromTheBuild, FillsANewProfileWithTheBuiltPlugin) {
  lexovar::test::TemporaryFolder folder;
  // new/ does not exist yet; the host makes it and fills it with the build's plug-in.
  const std::string profile = folder.Path() + "new/";
  const std::string replay = folder.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay, "chat\tICQ\t100\tAnn\thello there\n");
  const HostRun run = RunHost({"--profile", QString::fromStdString(profile), "--replay", QString::fromStdString(replay),
                               "--top", "1"});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  // The plug-in binary is copied into the new profile's Plugins folder.
  EXPECT_TRUE(std::filesystem::exists(profile + "Plugins/LexovarII/LexovarII.so"));
  EXPECT_TRUE(run.out.contains("Hello")) << run.out.toStdString();
}

TEST(HeadlessHostErrors, ReportsWhatItCannotDo) {
  // No fixture here, so this test has no skip for a missing plug-in.
  HostProfile profile;
  const QString path = QString::fromStdString(profile.Path());
  // A missing replay file fails with a non-zero code.
  const HostRun missingReplay = RunHost({"--profile", path, "--replay", path + "missing.txt"});
  EXPECT_NE(missingReplay.exitCode, 0);
  // A device never ends and a pipe without a writer never starts: neither is read.
  const std::string pipe = profile.Path() + "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Both are refused before any read, as no regular file.
  for (const std::string& device : {std::string("/dev/zero"), pipe}) {
    const HostRun replay = RunHost({"--profile", path, "--replay", QString::fromStdString(device)});
    EXPECT_NE(replay.exitCode, 0);
    EXPECT_TRUE(replay.errors.contains("is no regular file")) << replay.errors.toStdString();
  }
  // A fresh profile has no counts, so --top has nothing to print and fails.
  const HostRun noCounts = RunHost({"--profile", path, "--top", "3"});
  EXPECT_NE(noCounts.exitCode, 0);
  EXPECT_TRUE(noCounts.errors.contains("No words counted yet")) << noCounts.errors.toStdString();
  const HostRun badCommand = RunHost({"--profile", path, "--top", "none"});
  // "none" is no number for --top: a usage error with 2, and the usage text is printed.
  EXPECT_EQ(badCommand.exitCode, 2);
  EXPECT_TRUE(badCommand.errors.contains("Usage")) << badCommand.errors.toStdString();
}

}  // namespace
}  // namespace lexovar::host::test
