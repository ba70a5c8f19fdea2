// The plug-in object as a host sees it: descriptor, run/enable/disable/quit orders, the options
// record, unknown messages, failures that must not reach the host, and reference counting.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include <QIcon>

#include "platform/wide_string.h"
#include "tests/support/host_harness.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

using Id = std::initializer_list<intptr_t>;

// The settings text a first run writes into the record: every key with its default, CRLF line ends
// and a blank line at the end. The text is compared whole, so any changed default, key order or
// line ending fails the test.
const std::u16string DefaultSettingsText =
    u"[Specific]\r\nBool1=1\r\nBool2=0\r\nBool3=0\r\nBool4=1\r\nBool5=0\r\nBool6=0\r\nBool7=0\r\nBool8=0\r\n"
    u"Bool9=0\r\nBool10=1\r\nParam1=100\r\nParam2=0\r\nParam3=3\r\nParam4=10\r\n\r\n";

// Sends the ids in the given order with the harness's default arguments.
void SendAll(THostHarness& host, Id ids) {
  for (intptr_t id : ids) host.Send(id);
}

// An empty symbol set is taken to mean nm could not run. A library that exported nothing would
// therefore skip this test too, instead of failing it.
TEST(PluginLifecycle, TheLibraryExportsOnlyItsFactory) {
  const std::set<std::string> exported = DefinedDynamicSymbols(LEXOVAR_PLUGIN_BUILD_DIR "LexovarII.so");
  if (exported.empty()) GTEST_SKIP() << "nm is not available";
  EXPECT_EQ(exported, std::set<std::string>{"CreateInfiumPLUGIN"});
}

// Before Loaded, only the module handle is filled in, by the harness. After Loaded, ModulePath
// names the copy of the library in the harness's own folder.
TEST(PluginLifecycle, DescriptorIsEmptyUntilLoadedThenNamesTheCopyAndItsFolder) {
  THostHarness host;
  TPluginDescriptor* descriptor = host.Plugin()->GetDescriptor();
  EXPECT_EQ(descriptor->ModuleHandle, host.ModuleHandle());
  EXPECT_EQ(descriptor->ModulePath, nullptr);
  EXPECT_EQ(descriptor->Title, nullptr);

  host.Send(HostMessageId::Loaded);
  EXPECT_EQ(std::u16string(descriptor->ModulePath),
            std::u16string(u"") + std::filesystem::path(host.PluginFolder() + "LexovarII.so").u16string());
  // SDK 1.4 and plug-in version 2.2; the settings version checked at 530 is "2.2.0".
  EXPECT_EQ((std::array<int, 4>{descriptor->SdkVersionMajor, descriptor->SdkVersionMinor, descriptor->VersionMajor,
                                descriptor->VersionMinor}),
            (std::array<int, 4>{1, 4, 2, 2}));
  EXPECT_EQ(std::u16string(descriptor->Title), u"Lexovar II");
  EXPECT_FALSE(std::u16string(descriptor->Author).empty());
  // Each call returns the same descriptor object, so a host may keep the pointer.
  EXPECT_EQ(host.Plugin()->GetDescriptor(), descriptor);
}

// The first run fills an empty record with the defaults and the version, sets no patterns text,
// and creates and logs the base folder. Counts reach store files only at the quit.
TEST(PluginLifecycle, FirstRunSetsUpTheRecordAndTheBaseFolderAndQuitWritesTheStores) {
  THostHarness host;
  host.Start();
  THostOptionsRecord& record = host.Service().Record();
  EXPECT_EQ(record.Initialized, 1);
  EXPECT_EQ(WideStringText(record.SettingsText), DefaultSettingsText);
  EXPECT_EQ(WideStringText(record.SettingsVersion), u"2.2.0");
  EXPECT_EQ(record.PatternsText, nullptr);
  EXPECT_TRUE(std::filesystem::is_directory(host.PluginFolder() + "base"));
  // The message is compared word for word, so any change to its wording breaks this line.
  EXPECT_EQ(host.ErrorLogMessages(), std::vector<std::string>{"Base directory does not exists."});

  host.ChatMessage(u"ICQ", u"12345", u"Nick", u"Hello world");
  EXPECT_FALSE(host.StoreFileExists("ICQ", "12345 - Nick")) << "nothing is written before the quit";
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "12345 - Nick"), (std::vector<std::u16string>{u"Hello=1", u"World=1"}));
  EXPECT_EQ(host.StoreLines("None", "_total"), (std::vector<std::u16string>{u"Hello=1", u"World=1"}));
}

// The stores are read from disk once per process: a second run or an enable keeps what is in
// memory, the word counted before it too. A file changed on disk meanwhile is another program's
// save: the quit adds this one's counts to it.
TEST(PluginLifecycle, StoresAreReadOnceWhateverFollowsTheFirstRun) {
  // Three sequences are sent between two messages: Enable alone, Disable then Enable, and two more
  // Runs. None of them may read the stores again.
  for (Id between : {Id{HostMessageId::Enable}, Id{HostMessageId::Disable, HostMessageId::Enable},
                     Id{HostMessageId::Run, HostMessageId::Run}}) {
    THostHarness host;
    WriteBytes(host.PluginFolder() + "base/ICQ/1 - A.dat", Utf16LeFileBytes(u"Word=5\r\n"));
    host.Start();
    host.ChatMessage(u"ICQ", u"1", u"A", u"word");
    // Worked numbers: disk holds 5 when the stores are read, two "word" messages are counted, and
    // disk holds 50 at the quit. The expected 52 shows the quit adds the 2 new counts to the file
    // as it is now. A plain rewrite of what was read would give 7 instead.
    WriteBytes(host.PluginFolder() + "base/ICQ/1 - A.dat", Utf16LeFileBytes(u"Word=50\r\n"));
    SendAll(host, between);
    host.ChatMessage(u"ICQ", u"1", u"A", u"word");
    host.Quit();
    EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), std::vector<std::u16string>{u"Word=52"});
  }
}

// Words counted before the first run never met the stored ones: saving them would replace the
// account's file with those few words.
TEST(PluginLifecycle, StoresNeverReadAreNeverWritten) {
  // Only Loaded is sent, never a Run, so the stores are never read. The counted word must leave
  // Word=5 as it was.
  THostHarness host;
  WriteBytes(host.PluginFolder() + "base/ICQ/1 - A.dat", Utf16LeFileBytes(u"Word=5\r\n"));
  host.Send(HostMessageId::Loaded);
  host.ChatMessage(u"ICQ", u"1", u"A", u"word");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), std::vector<std::u16string>{u"Word=5"});
}

// A disable keeps the stores in memory, and the quit that follows still writes them.
TEST(PluginLifecycle, QuitAfterDisableStillSavesTheStoresKeptInMemory) {
  THostHarness host;
  host.Start();
  host.ChatMessage(u"Jabber", u"me@x", u"Me", u"kept");
  SendAll(host, {HostMessageId::Disable, HostMessageId::Quit});
  EXPECT_EQ(host.StoreLines("Jabber", "me@x - Me"), std::vector<std::u16string>{u"Kept=1"});
}

// Disable saves the settings (what the user changed would otherwise be lost at the next enable);
// a quit after a disable saves none, as the plug-in is no longer running.
TEST(PluginLifecycle, DisableSavesTheSettingsAndAQuitAfterItDoesNot) {
  // Disable overwrites the record's settings with the plug-in's own values, here the defaults,
  // replacing the host's edit. The quit that follows leaves the second edit in place.
  THostHarness host;
  host.Start();
  THostOptionsRecord& record = host.Service().Record();
  ReplaceWideString(&record.SettingsText, u"edited by the host");
  host.Send(HostMessageId::Disable);
  EXPECT_EQ(WideStringText(record.SettingsText), DefaultSettingsText);

  ReplaceWideString(&record.SettingsText, u"edited by the host");
  host.Quit();
  EXPECT_EQ(WideStringText(record.SettingsText), u"edited by the host");
}

// The enable reads Bool1=0 from the record, so ChatButtonsAllowed sends no AddChatButton. The two
// HostText messages are the language requests of the start and of the enable.
TEST(PluginLifecycle, SettingsAreReadAgainAtEveryEnable) {
  THostHarness host;
  host.Start();
  host.Send(HostMessageId::Disable);
  ReplaceWideString(&host.Service().Record().SettingsText, u"[Specific]\r\nBool1=0\r\n");
  host.Send(HostMessageId::Enable);
  host.Send(HostMessageId::ChatButtonsAllowed);
  EXPECT_EQ(host.Service().SentIds(), (std::vector<intptr_t>{HostMessageId::HostText, HostMessageId::HostText}))
      << "the language is asked at each start; no button with AddChatButton off";
}

// The harness's service offers no record, yet the run still counts and saves words.
TEST(PluginLifecycle, WithoutAnOptionsRecordTheRunGoesOnWithoutSettingsOrLanguage) {
  THostHarness host;
  host.Service().HasOptionsRecord = false;
  host.Start();
  host.ChatMessage(u"ICQ", u"1", u"A", u"still counted");
  host.Quit();
  EXPECT_TRUE(host.Service().Sent.empty()) << "no language is asked without a record";
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), (std::vector<std::u16string>{u"Counted=1", u"Still=1"}));
}

// These ids lie around the known ones, negatives included. For each, every field of the message
// comes back as it was sent, the answer too. Nothing is sent to the host and nothing is logged.
TEST(PluginLifecycle, UnknownMessagesDoNothingAndLeaveTheRecordAsItWas) {
  THostHarness host;
  host.Start();
  const size_t sentBefore = host.Service().Sent.size();
  for (intptr_t id : {0, 7, 16, 23, 45, 899, 999, -1}) {
    const THostMessage answer = host.Send(id, 11, 12, 13, 14);
    EXPECT_EQ((std::array<intptr_t, 5>{answer.Id, answer.Arg1, answer.Arg2, answer.Arg3, answer.Answer}),
              (std::array<intptr_t, 5>{id, 11, 12, 13, 14}));
  }
  EXPECT_EQ(host.Service().Sent.size(), sentBefore);
  EXPECT_EQ(host.ErrorLogMessages().size(), 1u) << "only the base folder's line";
}

// A handler that fails writes its error to the log and returns to the host; when even the log
// cannot be written the failure is dropped, never thrown into the host.
TEST(PluginLifecycle, FailingHandlersNeitherEscapeNorStopThePlugin) {
  THostHarness host;
  host.Start();
  // A ChatMessageSent with a zero argument makes the handler fail. Its error adds the second log
  // line.
  host.Send(HostMessageId::ChatMessageSent, 0);
  ASSERT_EQ(host.ErrorLogMessages().size(), 2u);

  std::filesystem::remove(host.PluginFolder() + "Errors.log");
  // A folder in the log's place makes the next log write fail. That failure must be dropped, and
  // the message after it is still counted.
  std::filesystem::create_directory(host.PluginFolder() + "Errors.log");
  host.Send(HostMessageId::ChatMessageSent, 0);
  host.ChatMessage(u"ICQ", u"1", u"A", u"alive");
  host.Quit();
  EXPECT_EQ(host.StoreLines("ICQ", "1 - A"), std::vector<std::u16string>{u"Alive=1"});
}

// "2.0" is not a version text the plug-in accepts, so one line is logged. The settings are still
// applied, as the AddChatButton that follows shows Bool1=1 took effect.
TEST(PluginLifecycle, DamagedVersionTextIsLoggedAndTheSettingsAreStillRead) {
  THostHarness host;
  host.Service().UseSettings(u"[Specific]\r\nBool1=1\r\n");
  ReplaceWideString(&host.Service().Record().SettingsVersion, u"2.0");
  host.Start();
  host.Send(HostMessageId::ChatButtonsAllowed);
  EXPECT_EQ(host.Service().SentIds().back(), HostMessageId::AddChatButton);
  EXPECT_EQ(host.ErrorLogMessages().size(), 2u);
}

// The new plug-in already holds one reference to the service. An AddRef takes the plug-in to 2 and
// a Release brings it back to 1 while the service stays at 1. Only the last release frees the
// plug-in and drops the service to 0.
TEST(PluginLifecycle, TheLastReleaseFreesThePluginAndItsHoldOnTheService) {
  THostHarness host;
  EXPECT_EQ(host.Service().References(), 1);
  host.Start();
  EXPECT_EQ(host.Plugin()->AddRef(), 2);
  EXPECT_EQ(host.Release(), 1);
  EXPECT_EQ(host.Service().References(), 1);
  host.Quit();
  EXPECT_EQ(host.Release(), 0);
  EXPECT_EQ(host.Service().References(), 0);
}

// Each harness has its own folder. The stores and the log of one copy never receive what the other
// counted or logged, so the second log holds only its base-folder line.
TEST(PluginLifecycle, TwoCopiesInOneProcessKeepTheirOwnStoresAndLogs) {
  THostHarness first, second;
  first.Start();
  second.Start();
  first.ChatMessage(u"ICQ", u"1", u"A", u"first");
  second.ChatMessage(u"ICQ", u"2", u"B", u"second");
  first.Quit();
  second.Quit();
  EXPECT_FALSE(first.StoreFileExists("ICQ", "2 - B"));
  EXPECT_FALSE(second.StoreFileExists("ICQ", "1 - A"));
  EXPECT_EQ(first.StoreLines("None", "_total"), std::vector<std::u16string>{u"First=1"});
  EXPECT_EQ(second.ErrorLogMessages().size(), 1u);
}

// The button is offered only while AddChatButton is on; without a readable main.ico its icon is 0 and
// the run goes on.
TEST(PluginButton, AddedToChatAndConferenceWindowsWithTheTitleAsHint) {
  THostHarness host;
  // Replacing main.ico with bytes that are no icon makes the button carry icon 0, while both
  // buttons are still sent.
  WriteBytes(host.PluginFolder() + "main.ico", "not an icon");
  host.Start();
  host.Send(HostMessageId::ChatButtonsAllowed);
  host.Send(HostMessageId::ConferenceButtonsAllowed);
  const auto& sent = host.Service().Sent;
  ASSERT_EQ(host.Service().SentIds(),
            (std::vector<intptr_t>{HostMessageId::HostText, HostMessageId::AddChatButton,
                                   HostMessageId::AddConferenceButton}));
  // Entries 1 and 2 are the two button messages; entry 0 is the language request.
  for (size_t i : {1, 2}) {
    EXPECT_EQ(sent[i].Hint, u"Lexovar II");
    EXPECT_EQ(sent[i].Icon, 0);
    EXPECT_EQ(sent[i].Message.ModuleHandle, host.ModuleHandle());
  }
}

TEST(PluginButton, CarriesTheIconOfMainIco) {
  THostHarness host;
  // The harness's folder holds a readable main.ico, and the button's Icon field carries its
  // address.
  ASSERT_TRUE(std::filesystem::exists(host.PluginFolder() + "main.ico"));
  host.Start();
  host.Send(HostMessageId::ChatButtonsAllowed);
  const intptr_t icon = host.Service().Sent.back().Icon;
  ASSERT_NE(icon, 0);
  // The icon is read back through that address after Start has returned, so the QIcon must still
  // be alive while the plug-in runs.
  EXPECT_FALSE(reinterpret_cast<const QIcon*>(icon)->isNull());
}

}  // namespace
}  // namespace lexovar::test
