// What an import makes of paths it cannot read and of files it reads only in part: a pipe or a
// device is refused before anything opens it, a folder or file that holds nothing to import says
// why, a file damaged part way keeps what was read and says the run was not whole, and the bar
// never goes back.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/utf.h"
#include "plugin/import/import_source_kind.h"
#include "plugin/store/protocols.h"
#include "tests/import/import_run_fixture.h"
#include "tools/chat_export_writer/chat_export_writer.h"

namespace lexovar {
namespace {

using TNotes = std::vector<std::pair<std::string, std::u16string_view>>;

class ImportPaths : public TImportRunFixture {
 protected:
  std::string Fifo(const std::string& name) {
    const std::string path = FFiles.Path() + name;
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    return path;
  }
  std::string Link(const std::string& name, const std::string& target) {
    const std::string path = FFiles.Path() + name;
    std::filesystem::create_symlink(target, path);
    return path;
  }
  test::TemporaryFolder FFiles;
};

// Nothing may open these: a pipe without a writer waits for ever, /dev/zero never ends. Each kind
// of import refuses them with one line, before it claims the profile.
TEST_F(ImportPaths, APipeADeviceOrAMissingPathIsRefusedAtOnceByEveryImport) {
  const std::string pipe = Fifo("WhatsApp Chat with Pipe.txt");
  const std::string zero = Link("WhatsApp Chat with Zero.txt", "/dev/zero");
  const std::string missing = FFiles.Path() + "gone.json";
  const std::pair<std::string, std::u16string> cases[] = {
      {pipe, u"no file or folder "}, {zero, u"no file or folder "}, {missing, u"missing "}};
  for (const auto& [path, line] : cases) {
    EXPECT_EQ(ImportSourceOf(path), std::nullopt) << path;
    for (const uint8_t source : {HistoryFilesSource, TextHistoriesSource, TelegramSource, WhatsAppSource, SlackSource}) {
      SCOPED_TRACE(path + " source " + std::to_string(source));
      const std::unique_ptr<TImportRun> run = NewRun(source);
      run->SetDirectory(path);
      run->Run();
      EXPECT_TRUE(run->PathUnusable());
      EXPECT_EQ(FView.Lines, std::vector<std::u16string>{line + Utf8ToUtf16OrEmpty(path)});
    }
  }
  // The folder's own scans pass over them: a pipe named result.json is not opened either.
  Fifo("result.json");
  EXPECT_EQ(ImportSourceOf(FFiles.Path()), std::nullopt);
}

TEST_F(ImportPaths, WhatHoldsNothingToImportSaysWhatWasSkippedAndWhy) {
  Fifo("pipe.json");
  Link("dangling.txt", FFiles.Path() + "nowhere");
  Link("up", "..");
  test::WriteBytes(FFiles.Path() + "notes.md", "nothing here");
  EXPECT_EQ(ImportSourceOf(FFiles.Path()), std::nullopt);
  EXPECT_EQ(NotesOnNothingFound(FFiles.Path()),
            (TNotes{{"dangling.txt", u"SkippedImp"}, {"pipe.json", u"SkippedImp"}, {"up", u"LinkSkippedImp"}}));

  ASSERT_TRUE(Run(TelegramSource, FFiles.Path()));
  EXPECT_TRUE(FNothingRead);
  EXPECT_EQ(FView.Lines.size(), 5u) << "no export, three skipped, finished";
  EXPECT_EQ(FView.Lines[1], u"    skipped dangling.txt");

  // Slack's export unpacked (as macOS does with a download) is read only as its ZIP.
  test::TemporaryFolder slack;
  test::WriteBytes(slack.Path() + "users.json", "[]");
  test::WriteBytes(slack.Path() + "channels.json", "[]");
  test::WriteBytes(slack.Path() + "general/2024-01-01.json", "[]");
  EXPECT_EQ(ImportSourceOf(slack.Path()), std::nullopt);
  EXPECT_EQ(NotesOnNothingFound(slack.Path()), (TNotes{{"", u"SlackFolderImp"}}));
}

// Only Slack's ZIP is read as a ZIP besides WhatsApp's chat; a ZIP of another export is none of
// them, whatever its name.
TEST_F(ImportPaths, AZipIsAWhatsAppChatOnlyWhenItHoldsChatText) {
  const std::string telegram = WriteTelegramExport({true, 42, {{"Anna", "personal_chat", 7, {{1, false, "Alex", "user42", {{"plain", "hi"}}}}}}});
  const std::pair<std::vector<std::pair<std::string, std::string>>, std::optional<uint8_t>> cases[] = {
      {{{"result.json", telegram}}, std::nullopt},
      {{{"messages/inbox/bob_1/message_1.json", R"({"participants": [], "messages": []})"}}, std::nullopt},
      {{{"IMG-0001.jpg", "jpeg"}, {"_chat.txt", "31/12/2020, 10:00 - Alex: hi\n"}}, WhatsAppSource},
      {{{"Chat with Bob.txt", "31/12/2020, 10:00 - Alex: hi\n"}}, WhatsAppSource},
  };
  for (const auto& [entries, source] : cases) {
    SCOPED_TRACE(entries.front().first);
    const std::string path = FFiles.Path() + "export.zip";
    test::WriteBytes(path, WriteZip(entries));
    EXPECT_EQ(ImportSourceOf(path), source);
    if (!source) EXPECT_EQ(NotesOnNothingFound(path), (TNotes{{"", u"ZipUnpackImp"}}));
  }
}

// A folder holding exports unpacked in folders of their own is told as the run then reads it.
TEST_F(ImportPaths, ExportsInFoldersBelowAreToldByTheirFiles) {
  const std::string telegram = WriteTelegramExport({true, 42, {{"Anna", "personal_chat", 7, {{1, false, "Alex", "user42", {{"plain", "hi"}}}}}}});
  const std::tuple<std::string, std::string, uint8_t> cases[] = {
      {"ChatExport_2024-01-01/result.json", telegram, TelegramSource},
      {"WhatsApp Chat - Family/_chat.txt", "31/12/2020, 10:00 - Alex: hi\n", WhatsAppSource},
  };
  for (const auto& [name, bytes, source] : cases) {
    SCOPED_TRACE(name);
    const test::TemporaryFolder folder;
    test::WriteBytes(folder.Path() + name, bytes);
    EXPECT_EQ(ImportSourceOf(folder.Path()), source);
  }
}

// A Telegram export cut short: the chat read up to the cut is counted and kept, and the run says
// it read a damaged file in part rather than that it read nothing.
TEST_F(ImportPaths, AFileDamagedPartWayIsReadInPartNotNothingRead) {
  TTelegramExportChat chat{"Anna", "personal_chat", 7, {{1, false, "Alex", "user42", {{"plain", "привет мир"}}}}};
  chat.Messages.push_back({2, false, "Alex", "user42", {{"plain", "after the cut"}}});
  const std::string whole = WriteTelegramExport({true, 42, {chat}});
  test::WriteBytes(FFiles.Path() + "result.json", whole.substr(0, whole.find("after the cut")));
  const std::unique_ptr<TImportRun> run = NewRun(TelegramSource);
  run->SetDirectory(FFiles.Path());
  run->Run();
  EXPECT_FALSE(run->NothingRead());
  EXPECT_EQ(run->DamagedFiles(), 1u);
  EXPECT_EQ(CountOf(0, u"_total", u"Мир"), 1);
  ASSERT_GE(FView.Lines.size(), 2u);
  EXPECT_EQ(FView.Lines[FView.Lines.size() - 2], u"    read in part: 1");
  EXPECT_EQ(FView.Lines.back(), u"Finished");

  // A file that is no export at all beside it is damaged with nothing read: that alone is no part.
  test::WriteBytes(FFiles.Path() + "result.json", "not json");
  const std::unique_ptr<TImportRun> again = NewRun(TelegramSource);
  again->SetDirectory(FFiles.Path());
  again->Run();
  EXPECT_TRUE(again->NothingRead());
  EXPECT_EQ(again->DamagedFiles(), 0u);
}

// Slack's reader takes the channels in the order of their names, whatever the archive's order: it
// goes back in the archive, the bar does not.
TEST_F(ImportPaths, TheBarNeverGoesBackWhileAZipIsReadOutOfOrder) {
  std::vector<std::pair<std::string, std::string>> entries = {
      {"channels.json", R"([{"id": "C1", "name": "zeta"}, {"id": "C2", "name": "alpha"}])"},
      {"users.json", R"([{"id": "42", "name": "alex", "real_name": "Alex"}])"}};
  for (const char* channel : {"zeta", "alpha"}) {
    std::string messages = "[";
    for (int n = 0; n < 300; ++n)
      messages += std::string(n ? "," : "") + R"({"type": "message", "user": "42", "text": "слово", "ts": ")" +
                  std::to_string(1700000000 + n) + R"(.1"})";
    entries.emplace_back(std::string(channel) + "/2024-01-01.json", messages + "]");
  }
  const std::string path = FFiles.Path() + "workspace.zip";
  test::WriteBytes(path, WriteZip(entries));
  ASSERT_TRUE(Run(SlackSource, path, u"Alex"));
  EXPECT_EQ(CountOf(0, u"_total", u"Слово"), 600);
  ASSERT_FALSE(FView.ShownProgress.empty());
  EXPECT_TRUE(std::is_sorted(FView.ShownProgress.begin(), FView.ShownProgress.end()))
      << testing::PrintToString(FView.ShownProgress);
}

}  // namespace
}  // namespace lexovar
