// The plug-in as the host sees it when what surrounds it fails: a full disk at the quit, an error
// log that cannot be written, files missing from its folder, a folder path that the code page
// cannot hold, patterns that backtrack without end, a run after the quit, records with a text
// missing. The host's calls always return, and what was counted is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/faults/full_disk.h"
#include "tests/faults/harness_inputs.h"
#include "tests/faults/temporary_root.h"
#include "tests/support/host_harness.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::u16string>;

bool AnyLineHas(const std::vector<std::string>& lines, std::string_view part) {
  return std::any_of(lines.begin(), lines.end(),
                     [part](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST(PluginFaults, FullDiskAtTheQuitKeepsTheOldStoreFileAndReturnsToTheHost) {
  THostHarness host;
  const std::string old = Utf16LeFileBytes(ManyEntries(2000));
  WriteBytes(host.PluginFolder() + "base/ICQ/1 - A.dat", old);
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"one more word");
  host.ChatMessage(u"ICQ", u"2", u"B", u"small");
  {
    TFullDisk disk(8192);
    host.Quit();
  }
  EXPECT_EQ(host.StoreFile("ICQ", "1 - A"), old);
  EXPECT_EQ(host.StoreLines("ICQ", "2 - B"), Lines{u"Small=1"}) << "the save goes on after a failed file";
  EXPECT_TRUE(AnyLineHas(host.ErrorLogMessages(), "Unable to write the store file"));
  for (const auto& entry : fs::directory_iterator(host.PluginFolder() + "base/ICQ"))
    EXPECT_EQ(entry.path().extension(), ".dat") << "no temporary file is left: " << entry.path();
  EXPECT_EQ(host.Release(), 0);
}

// Errors.log is a folder: every failure that would be logged (an unknown protocol, a pattern
// that fails, a store folder that cannot be made) is dropped, and the plug-in goes on.
TEST(PluginFaults, AnErrorLogThatCannotBeWrittenStopsNothing) {
  THostHarness host;
  fs::create_directories(host.PluginFolder() + "Errors.log");
  host.Service().UseSettings(u"[Specific]\r\nBool8=1\r\n", u"(a+)+$");
  host.Start();
  WriteBytes(host.PluginFolder() + "base/Jabber", "a file where a folder should be");
  host.ChatMessage(u"icq", u"1", u"A", u"unknown protocol");
  host.ChatMessage(u"ICQ", u"1", u"A", CatastrophicText());
  host.ChatMessage(u"Jabber", u"me@x", u"Me", u"unsaved");
  host.ChatMessage(u"ICQ", u"1", u"A", u"still counted");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), (Lines{u"Counted=1", u"Still=1"}));
  EXPECT_TRUE(fs::is_directory(host.PluginFolder() + "Errors.log"));
  EXPECT_EQ(host.Release(), 0);
}

// Without its translations the plug-in shows the missing-text caption; without its icon the
// button has none; without the decoder library the history import says so and counts nothing.
// Counting and saving go on in every case.
TEST(PluginFaults, AMissingFileOfThePluginFolderStopsOnlyWhatNeedsIt) {
  for (const char* missing : {"Translations.ini", "main.ico", "ysv.so"}) {
    SCOPED_TRACE(missing);
    THostHarness host;
    fs::remove(host.PluginFolder() + missing);
    const std::string history = WriteSoundHistoryFolder(host.ProfileFolder() + "History/");
    host.Start();
    host.Send(HostMessageId::ChatButtonsAllowed);
    ASSERT_EQ(host.Service().SentIds().back(), HostMessageId::AddChatButton);
    EXPECT_EQ(host.Service().Sent.back().Icon != 0, std::string(missing) != "main.ico");
    host.ChatMessage(u"ICQ", u"1", u"A", u"typed");
    const bool decoderMissing = std::string(missing) == "ysv.so";
    EXPECT_EQ(host.HeadlessImport(0, history).Finished, !decoderMissing);
    host.Quit();
    EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), Lines{u"Typed=1"});
    EXPECT_EQ(host.StoreFileExists("ICQ", "111 - Anna"), !decoderMissing);
    EXPECT_EQ(AnyLineHas(host.ErrorLogMessages(), host.PluginFolder() + "ysv.so"), decoderMissing);
  }
}

// The profile lies under a folder whose name the code page cannot hold. The plug-in loads its
// stores, counts, logs, imports with its decoder library and saves there. Smiley codes are
// looked for through the code page, as the host's file functions take the path, so its smiley
// folder is not found and no code is removed.
TEST(PluginFaults, APluginFolderOutsideTheCodePageStillLoadsCountsAndSaves) {
  for (const char* name : {"\u6863\u6848", "\U0001F642 emoji"}) {
    SCOPED_TRACE(name);
    TemporaryFolder outer;
    const std::string unusual = outer.Path() + name + "/";
    fs::create_directories(unusual);
    std::unique_ptr<THostHarness> harness;
    {
      TTemporaryRoot root(unusual);
      harness = std::make_unique<THostHarness>();
    }
    THostHarness& host = *harness;
    ASSERT_EQ(host.ProfileFolder().rfind(unusual, 0), 0u);

    WriteBytes(host.PluginFolder() + "base/ICQ/1 - A.dat", Utf16LeFileBytes(u"Old=2\r\n"));
    host.WriteSmileyDefinitions("Hm\r\n");
    host.Start();
    EXPECT_EQ(fs::path(host.Plugin()->GetDescriptor()->ModulePath), fs::path(host.PluginFolder() + "LexovarII.so"));
    host.ChatMessage(u"ICQ", u"1", u"A", u"old hm");
    host.ChatMessage(u"icq", u"1", u"A", u"logged");
    EXPECT_TRUE(host.HeadlessImport(0, WriteSoundHistoryFolder(host.ProfileFolder() + name + "/")).Finished)
        << "the decoder library loads from there too";
    host.Quit();
    EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), (Lines{u"Hm=1", u"Old=3"}));
    EXPECT_EQ(host.StoreLines("ICQ", "111 - Anna"), (Lines{u"Imported=1", u"Words=1"}));
    EXPECT_EQ(host.ErrorLogMessages(), std::vector<std::string>{"Using the unsupported protocol \"icq\""});
  }
}

// A pattern that backtracks without end on a text stops at the matching library's limits: the
// text fails with the library's error name in the log, and the host's call returns.
TEST(PluginFaults, CatastrophicPatternsFailTheTextWithTheLibraryErrorAndReturn) {
  for (const char16_t* pattern : {u"(a+)+$", u"(a|aa)+$", u"(a|a?)+\\d"}) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(pattern)));
    THostHarness host;
    host.Service().UseSettings(u"[Specific]\r\nBool8=1\r\n", pattern);
    host.Start();
    host.ChatMessage(u"ICQ", u"1", u"A", CatastrophicText());
    host.ChatMessage(u"ICQ", u"1", u"A", u"next");
    host.Quit();
    EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), Lines{u"Next=1"});
    const std::vector<std::string> log = host.ErrorLogMessages();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1] == "PCRE_ERROR_MATCHLIMIT" || log[1] == "PCRE_ERROR_DEPTHLIMIT" ||
                log[1] == "PCRE_ERROR_JIT_STACKLIMIT" || log[1] == "PCRE_ERROR_HEAPLIMIT")
        << log[1];
  }
}

// The quit releases the stores from memory; a host that runs the plug-in again in the same
// process must find them read again, or the next quit would replace each file by the words
// counted since.
TEST(PluginFaults, ARunAfterTheQuitReadsTheStoresAgain) {
  THostHarness host;
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"first");
  host.Quit();
  host.Send(HostMessageId::Run);
  host.ChatMessage(u"ICQ", u"1", u"A", u"second");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), (Lines{u"First=1", u"Second=1"}));
  EXPECT_EQ(host.StoreLines("None", "_total"), (Lines{u"First=1", u"Second=1"}));
}

// File names may hold 255 bytes. Conference names of 118 to 125 Cyrillic letters make store
// files that just fit, and whose temporaries must fit as well; 200 letters make a name that must
// be shortened, the same way at each save and load, and two such names that differ only at
// their ends must still keep two files.
TEST(PluginFaults, LongConferenceNamesKeepTheirCountsAcrossQuitAndRun) {
  std::vector<std::u16string> rooms;
  for (size_t letters : {118, 120, 125, 200}) rooms.emplace_back(letters, u'ж');
  rooms.push_back(std::u16string(199, u'ж') + u"я");
  THostHarness host;
  host.Start();
  for (int run = 0; run < 2; ++run) {
    if (run > 0) host.Send(HostMessageId::Run);
    for (const std::u16string& room : rooms) host.ConferenceMessage(room, u"hello");
    host.Quit();
  }
  EXPECT_EQ(host.ErrorLogMessages(), std::vector<std::string>{"Base directory does not exists."});
  size_t files = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(host.PluginFolder() + "base/Conference")) {
    ++files;
    EXPECT_LE(file.path().filename().string().size(), 255u);
    EXPECT_EQ(SplitLines(DecodeText(ReadBytes(file.path().string()))), Lines{u"Hello=2"}) << file.path();
  }
  EXPECT_EQ(files, rooms.size());
  EXPECT_EQ(host.StoreLines("None", "_total"), Lines{u"Hello=10"});
}

// Records from the host with a text missing: a missing text reads as an empty one, an unknown
// import source is refused in the log, and nothing is followed into a null address.
TEST(PluginFaults, HostRecordsWithATextMissingAreNeverFollowed) {
  THostHarness host;
  host.Start();
  const std::u16string protocol = u"ICQ", identifier = u"9", name = u"Z", text = u"partial";
  const intptr_t address = reinterpret_cast<intptr_t>(text.c_str());
  TChatMessageInfo partial[4]{};
  for (TChatMessageInfo& info : partial) {
    info.ProtoName = protocol.c_str();
    info.AccountId = identifier.c_str();
    info.AccountName = name.c_str();
    info.MessageText = text.c_str();
  }
  partial[0].ProtoName = nullptr;
  partial[1].AccountId = nullptr;
  partial[2].AccountName = nullptr;
  partial[3].MessageText = nullptr;
  for (const TChatMessageInfo& info : partial)
    host.Send(HostMessageId::ChatMessageSent, reinterpret_cast<intptr_t>(&info));
  host.Send(HostMessageId::ConferenceMessageSent, 0, 0, address);
  host.Send(HostMessageId::ConferenceMessageSent, address, 0, 0);
  host.Send(HostMessageId::ChatButtonClicked, 0, 0, address, 1);
  host.Send(HostMessageId::ChatButtonClicked, 0, address, 0, 1);
  host.Send(HostMessageId::ConferenceButtonClicked, 0, 0);
  host.Send(HostMessageId::LanguageChanged, 0);
  host.Send(HostMessageId::HeadlessImport, 200, address, 0);
  host.ChatMessage(u"ICQ", u"1", u"A", u"afterwards");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), Lines{u"Afterwards=1"});
  EXPECT_EQ(host.StoreLines("ICQ", " - Z"), Lines{u"Partial=1"});
  EXPECT_EQ(host.StoreLines("ICQ", "9 - "), Lines{u"Partial=1"});
  EXPECT_TRUE(AnyLineHas(host.ErrorLogMessages(), "Unknown import source 200"));
}

}  // namespace
}  // namespace lexovar::test
