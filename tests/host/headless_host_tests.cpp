// lexovar-host run as a program on a temporary profile with the built plug-in.
#include <gtest/gtest.h>

#include <QProcess>

#include "tests/host/host_profile.h"

namespace lexovar::host::test {
namespace {

struct HostRun {
  int exitCode = -1;
  QString out;
  QString errors;
};

HostRun RunHost(const QStringList& arguments) {
  QProcess process;
  process.start(LEXOVAR_HOST_BINARY, arguments);
  process.waitForFinished(120000);
  return HostRun{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

class HeadlessHost : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = MissingPluginReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  HostProfile profile;
};

TEST_F(HeadlessHost, ReplaysMessagesIntoStoreFilesAndSkipsBadLines) {
  const std::string replay = profile.Path() + "messages.txt";
  lexovar::test::WriteBytes(replay,
                            "# a comment\n"
                            "chat\tICQ\t200\tBoris\tHello world, hello!\n"
                            "\n"
                            "chat\tICQ\t200\n"
                            "chat\tJabber\tanna@example.org\tAnna\tПривет\\r\\nмир\n"
                            "conference\troom:1\tworld peace\n"
                            "chat\tICQ\t200\tBoris\tbad \\q escape\n");
  const HostRun run = RunHost({"--profile", QString::fromStdString(profile.Path()), "--replay", QString::fromStdString(replay),
                           "--top", "2"});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("messages.txt:4:")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("messages.txt:7:")) << run.errors.toStdString();
  EXPECT_TRUE(run.out.contains("Sent 3 messages")) << run.out.toStdString();
  EXPECT_TRUE(run.out.contains("World  2")) << run.out.toStdString();

  EXPECT_EQ(profile.StoreFile("ICQ", "200 - Boris"), u"Hello=2\r\nWorld=1\r\n");
  EXPECT_EQ(profile.StoreFile("Jabber", "anna@example.org - Anna"), u"Мир=1\r\nПривет=1\r\n");
  EXPECT_EQ(profile.StoreFile("Conference", "room1"), u"Peace=1\r\nWorld=1\r\n");
  EXPECT_EQ(profile.StoreFile("None", "_total"), u"Hello=2\r\nPeace=1\r\nWorld=2\r\nМир=1\r\nПривет=1\r\n");
  EXPECT_TRUE(lexovar::test::ReadBytes(profile.Path() + "host/options").find("Initialized=1") != std::string::npos)
      << "the plug-in's settings are kept for the next run";
}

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
  EXPECT_NE(profile.StoreFile("None", "_total"), totalAfterHistory) << "the text histories add to the counts";

  const HostRun missing = RunHost({"--profile", path, "--import-text", path + "no such folder"});
  EXPECT_NE(missing.exitCode, 0);
  EXPECT_TRUE(missing.errors.contains("no such folder is not a folder")) << missing.errors.toStdString();
}

TEST(HeadlessHostErrors, ReportsWhatItCannotDo) {
  HostProfile profile;
  const QString path = QString::fromStdString(profile.Path());
  const HostRun missingReplay = RunHost({"--profile", path, "--replay", path + "missing.txt"});
  EXPECT_NE(missingReplay.exitCode, 0);
  const HostRun noCounts = RunHost({"--profile", path, "--top", "3"});
  EXPECT_NE(noCounts.exitCode, 0);
  EXPECT_TRUE(noCounts.errors.contains("No words counted yet")) << noCounts.errors.toStdString();
  const HostRun badCommand = RunHost({"--profile", path, "--top", "none"});
  EXPECT_EQ(badCommand.exitCode, 2);
  EXPECT_TRUE(badCommand.errors.contains("Usage")) << badCommand.errors.toStdString();
}

}  // namespace
}  // namespace lexovar::host::test
