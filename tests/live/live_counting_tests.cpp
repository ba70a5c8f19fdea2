// The core entry of the messenger plug-ins: settings from the profile's options record, the one
// counting road (dated by the message's time, noted in the ledger), and several programs counting
// into one profile at once.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/options_record_file.h"
#include "platform/profile_paths.h"
#include "platform/wide_string.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/live/live_counting.h"
#include "plugin/settings/settings_text.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"
#include "plugin/store/store_files.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/timeline_file.h"
#include "tests/host/host_profile.h"
#include "tests/support/stored_counts.h"

namespace lexovar {
namespace {

using lexovar::test::ReadBytes;
using lexovar::test::SpawnQuietly;
using lexovar::test::StoredCount;
using lexovar::test::TemporaryFolder;
using lexovar::test::WriteBytes;

// 2024-03-05 12:00 UTC.
constexpr int64_t SomeNoon = 1709640000;

// Tests TLiveCounting, which counts the words of each sent message into a profile's plug-in
// folder, with settings and patterns from the profile's options record. Words are stored under the
// message's protocol and account, under Conference for conferences, and in the total under None.
// The timeline dates them by the message's time, and the ledger notes where live counting started.
// A second object made while one lives throws. The last test forks two children that count live
// while the host binary replays messages, all into one profile, and checks that every count is
// exact.
TSentMessage Chat(std::u16string text, std::u16string protocol = u"IRC") {
  return {std::move(protocol), u"bob@irc.example", u"bob", false, SomeNoon, std::move(text)};
}

void WriteOptionsRecord(const std::string& profile, const TSettings& settings, std::u16string_view patterns) {
  OptionsRecordFile record(ProfilePaths(profile).OptionsFile());
  record.Record().Initialized = 1;
  // The settings go in as the text SettingsToText makes of them, and the patterns as given.
  ReplaceWideString(&record.Record().SettingsText, SettingsToText(settings));
  ReplaceWideString(&record.Record().PatternsText, patterns);
  ReplaceWideString(&record.Record().SettingsVersion, u"2.2.0");
  record.Save();
}

TEST(LiveCounting, CountsChatsAndConferencesDatedByTheirTimeAndNotesTheLiveStart) {
  TemporaryFolder profile;
  std::string folder;
  {
    TLiveCounting live(profile.Path());
    // The folder is kept so the files can be read after the destructor has saved them.
    folder = live.PluginFolder();
    EXPECT_TRUE(live.Count(Chat(u"hello world hello")));
    // A conference message: empty protocol and account, the flag set, and the room as the name. It
    // is counted under Conference.
    EXPECT_TRUE(live.Count({u"", u"", u"#rust@libera", true, SomeNoon, u"hello rustaceans"}));
    EXPECT_FALSE(live.Count(Chat(u"hello", u"No Such Network"))) << "a protocol the table lacks counts nothing";
    EXPECT_FALSE(live.Count(Chat(u"   "))) << "a message without words";
    live.Save();
    std::vector<std::pair<int32_t, int64_t>> days;
    ASSERT_NE(OpenedTimeline(), nullptr);
    // Accounts are keyed as "account - name", and words are stored with a capital first letter.
    OpenedTimeline()->ForEachCount(ProtocolNumber(u"IRC"), u"bob@irc.example - bob", std::u16string(u"Hello"),
                                   [&](std::u16string_view, int32_t day, int64_t count) { days.emplace_back(day, count); });
    // Both "hello"s fall on the one day of SomeNoon, which gives a single entry with a count of 2.
    EXPECT_EQ(days, (std::vector<std::pair<int32_t, int64_t>>{{DayOf(WallClockOfUnixTime(SomeNoon)), 2}}));
    EXPECT_TRUE(CountedLedger().LiveCountingStart(ProtocolNumber(u"IRC"), u"bob@irc.example - bob").has_value());
  }
  // The destructor saved; the files hold the counts.
  EXPECT_EQ(StoredCount(folder, u"IRC", u"bob@irc.example - bob", u"Hello"), 2);
  EXPECT_EQ(StoredCount(folder, u"Conference", u"#rust@libera", u"Rustaceans"), 1);
  // 2 from the chat plus 1 from the conference; the two refused messages add nothing.
  EXPECT_EQ(StoredCount(folder, u"None", TotalAccount, u"Hello"), 3);
}

TEST(LiveCounting, TakesTheSettingsAndPatternsOfTheOptionsRecord) {
  TemporaryFolder profile;
  TSettings settings = TSettings::Defaults();
  settings.IgnoreShortWords = true;
  settings.ShortWordLength = 4;
  settings.ApplyUserPatterns = true;
  settings.AutoSave = true;
  settings.AutoSaveMinutes = 3;
  // One pattern, ended by CRLF, that removes words starting with "secret" followed by word
  // characters.
  WriteOptionsRecord(profile.Path(), settings, u"secret\\w+\r\n");
  TLiveCounting live(profile.Path());
  // 3 minutes make 180 seconds.
  EXPECT_EQ(live.AutoSaveSeconds(), 180);
  live.Count(Chat(u"the secretplan works fine"));
  live.Save();
  // "the" has 3 letters, fewer than the short-word length of 4.
  EXPECT_EQ(StoredCount(live.PluginFolder(), u"None", TotalAccount, u"The"), 0) << "short word";
  EXPECT_EQ(StoredCount(live.PluginFolder(), u"None", TotalAccount, u"Secretplan"), 0) << "removed by the pattern";
  EXPECT_EQ(StoredCount(live.PluginFolder(), u"None", TotalAccount, u"Works"), 1);
}

TEST(LiveCounting, AMissingOrDamagedOptionsRecordGivesTheDefaults) {
  for (const char* record : {"", "Initialized=one\nSettingsText=\\q\nGarbage\n"}) {
    SCOPED_TRACE(record);
    TemporaryFolder profile;
    // In the empty case no record file is written at all; the other case is a record whose fields
    // cannot be read.
    if (*record != '\0') WriteBytes(ProfilePaths(profile.Path()).OptionsFile(), record);
    TLiveCounting live(profile.Path());
    EXPECT_EQ(live.Settings(), TSettings::Defaults());
    EXPECT_EQ(live.AutoSaveSeconds(), TSettings::Defaults().AutoSaveMinutes * 60);
    // The log file may not exist, which counts as an empty log.
    const std::string log = access((live.PluginFolder() + "Errors.log").c_str(), F_OK) == 0
                                ? ReadBytes(live.PluginFolder() + "Errors.log") : std::string();
    // Only the damaged record must leave a note in Errors.log.
    if (*record != '\0') EXPECT_NE(log.find("options record"), std::string::npos) << log;
  }
}

TEST(LiveCounting, OneObjectAtATimeAndAnUnusableProfileThrows) {
  TemporaryFolder profile;
  {
    TLiveCounting live(profile.Path());
    // A second object in the same process throws while the first one lives.
    EXPECT_THROW(TLiveCounting second(profile.Path()), EPluginError);
  }
  WriteBytes(profile.Path() + "file", "not a folder");
  // A profile path under a regular file cannot be used, so making the object throws.
  EXPECT_THROW(TLiveCounting(profile.Path() + "file/"), EPluginError);
  EXPECT_NO_THROW(TLiveCounting live(profile.Path())) << "a failed start leaves the way free";
}

// Counts `messages` times "alpha beta gamma" into its chat, saving every few messages and reading
// the others' saves, as a messenger plug-in does on its timers.
pid_t CountInChild(const std::string& profile, std::u16string partner, int messages) {
  const pid_t child = fork();
  // The parent gets the child's pid back at once; the child counts and never returns from here.
  if (child != 0) return child;
  // The child's exit status is 0 when every message counted, 1 when any was refused, and 2 when
  // anything threw.
  int status = 0;
  try {
    TLiveCounting live(profile);
    for (int i = 0; i < messages; ++i) {
      if (!live.Count({u"IRC", partner + u"@server", partner, false, SomeNoon, u"alpha beta gamma"})) status = 1;
      // Saves after every seventh message (i = 6, 13, ...) and reads the others' saves after every
      // eleventh.
      if (i % 7 == 6) live.Save();
      if (i % 11 == 10) live.ReadOthersSaves();
    }
  } catch (...) {
    status = 2;
  }
  // _exit ends the child without running exit handlers; the object's destructor has already saved
  // at the end of the try block.
  _exit(status);
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // Returns -1 when waitpid fails or the child did not exit normally.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(LiveCounting, TwoMessengersAndTheHostCountIntoOneProfileExactly) {
  const std::string reason = host::test::MissingPluginReason();
  // Without the host and its plug-in built, the test is skipped and the reason is given.
  if (!reason.empty()) GTEST_SKIP() << reason;
  host::test::HostProfile profile;
  constexpr int Replayed = 200, CountedLive = 300;
  std::string replay;
  // Each replayed line is stored under ICQ for the account "100 - Peer".
  for (int i = 0; i < Replayed; ++i) replay += "chat\tICQ\t100\tPeer\talpha beta gamma\n";
  WriteBytes(profile.Path() + "replay.txt", replay);

  const pid_t first = CountInChild(profile.Path(), u"ann", CountedLive);
  const pid_t second = CountInChild(profile.Path(), u"bob", CountedLive);
  // The host runs as its own process, at the same time as both children.
  const pid_t host = SpawnQuietly({LEXOVAR_HOST_BINARY, "--profile", profile.Path(), "--replay", profile.Path() + "replay.txt"});
  ASSERT_GT(host, 0);
  EXPECT_EQ(ExitStatus(first), 0);
  EXPECT_EQ(ExitStatus(second), 0);
  EXPECT_EQ(ExitStatus(host), 0);

  const std::string folder = profile.PluginFolder();
  EXPECT_EQ(StoredCount(folder, u"IRC", u"ann@server - ann", u"Alpha"), CountedLive);
  EXPECT_EQ(StoredCount(folder, u"IRC", u"bob@server - bob", u"Beta"), CountedLive);
  EXPECT_EQ(StoredCount(folder, u"ICQ", u"100 - Peer", u"Gamma"), Replayed);
  // 300 from each child plus 200 replayed: 2 × 300 + 200 = 800.
  EXPECT_EQ(StoredCount(folder, u"None", TotalAccount, u"Alpha"), 2 * CountedLive + Replayed);
  const std::string ledger = ReadBytes(folder + "base/counted.txt");
  for (const char* account : {"ann@server - ann", "bob@server - bob"})
    EXPECT_NE(ledger.find(std::string("live 5 ") + account + "\t"), std::string::npos) << ledger;
}

}  // namespace
}  // namespace lexovar
