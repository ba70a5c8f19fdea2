// scripts/run-demo.sh on a temporary profile with this build: the first run counts the demo
// messages, a later one keeps the counts; with a display the messenger stays open.
#include <gtest/gtest.h>

#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include "tests/host/host_profile.h"

namespace lexovar::host::test {
namespace {

const QString Script = LEXOVAR_SOURCE_DIR "/scripts/run-demo.sh";

QProcessEnvironment DemoEnvironment() {
  auto environment = QProcessEnvironment::systemEnvironment();
  environment.insert("LEXOVAR_BUILD_DIR", LEXOVAR_BINARY_DIR);
  environment.remove("DISPLAY");
  environment.remove("WAYLAND_DISPLAY");
  environment.remove("QT_QPA_PLATFORM");
  return environment;
}

QString RunDemoScript(const std::string& profile) {
  QProcess process;
  process.setProcessEnvironment(DemoEnvironment());
  process.start(Script, {QString::fromStdString(profile)});
  process.waitForFinished(120000);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput());
}

class RunDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string reason = MissingPluginReason();
    if (!reason.empty()) GTEST_SKIP() << reason;
  }
  lexovar::test::TemporaryFolder profile;
};

TEST_F(RunDemo, CountsTheDemoOnceAndListsTheTopWordsWithoutADisplay) {
  const QString first = RunDemoScript(profile.Path());
  EXPECT_TRUE(first.contains("Sent 400 messages")) << first.toStdString();
  EXPECT_TRUE(first.contains("  20. ")) << first.toStdString();
  EXPECT_FALSE(first.contains("  21. ")) << first.toStdString();
  EXPECT_TRUE(first.contains("base/None/_total.dat")) << "says where the counts are";
  const std::string total = lexovar::test::ReadBytes(profile.Path() + "Plugins/LexovarII/base/None/_total.dat");
  ASSERT_FALSE(total.empty());

  const QString second = RunDemoScript(profile.Path());
  EXPECT_FALSE(second.contains("Sent 400 messages")) << "the demo is counted on first use only";
  EXPECT_EQ(lexovar::test::ReadBytes(profile.Path() + "Plugins/LexovarII/base/None/_total.dat"), total);
  EXPECT_EQ(lexovar::test::ReadBytes(profile.Path() + "Plugins/LexovarII/LexovarII.so"),
            lexovar::test::ReadBytes(LEXOVAR_PLUGIN_BUILD_DIR "LexovarII.so"));
}

TEST_F(RunDemo, OpensTheMessengerWithADisplay) {
  if (QStandardPaths::findExecutable("xvfb-run").isEmpty()) GTEST_SKIP() << "xvfb-run is not installed";
  QProcess process;
  process.setProcessEnvironment(DemoEnvironment());
  // Its own process group, so that the X server and the messenger under it end with it.
  process.start("setsid", {"xvfb-run", "-a", Script, QString::fromStdString(profile.Path())});
  ASSERT_TRUE(process.waitForStarted());
  const bool ended = process.waitForFinished(8000);
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  if (!ended) ::kill(-static_cast<pid_t>(process.processId()), SIGTERM);
  process.waitForFinished(10000);
  EXPECT_FALSE(ended) << "the messenger should stay open: " << out.toStdString()
                      << process.readAllStandardError().toStdString();
  EXPECT_TRUE(out.contains("Opening the messenger")) << out.toStdString();
}

}  // namespace
}  // namespace lexovar::host::test
