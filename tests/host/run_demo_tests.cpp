// scripts/run-demo.sh on a temporary profile with this build: the first run counts the demo
// messages, a later one keeps the counts; with a display the front door stays open.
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

// Under Xvfb the demo's front door comes on the screen with the plug-in's icon: a shell beside
// the demo asks the X server for the window until it is shown or the demo has ended, then looks
// for the icon in it. A demo that hangs before it fails at the process's time limit.
TEST_F(RunDemo, OpensTheFrontDoorWithADisplay) {
  for (const char* tool : {"Xvfb", "xwininfo"})
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  // Xvfb picks a free display itself and names it (-displayfd): two servers started at once, by
  // tests running side by side, never race for one number as xvfb-run -a does; and it does not
  // reset when the demo's first, headless run disconnects, which would refuse the window's run.
  const QString watch = QStringLiteral(R"sh(
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x1024x24 3> "$1/display" 2> "$1/xvfb.out" &
    xvfb=$!
    trap 'kill $xvfb; wait $xvfb' EXIT
    while [ ! -s "$1/display" ] && kill -0 "$xvfb" 2>/dev/null; do sleep 0.05; done
    [ -s "$1/display" ] || { echo "no X server"; cat "$1/xvfb.out"; exit 1; }
    export DISPLAY=":$(cat "$1/display")"
    "$0" "$1" > "$1/demo.out" 2>&1 &
    demo=$!
    title='Lexovar — your words'
    while kill -0 "$demo" 2>/dev/null; do
      if xwininfo -name "$title" 2>/dev/null | grep -q 'Map State: IsViewable'; then
        window=$(xwininfo -name "$title" | sed -n 's/.*Window id: \(0x[0-9a-f]*\).*/\1/p')
        "$2" "$window" "$1/Plugins/LexovarII/main.ico" && echo "the front door shows the plug-in's icon"
        kill "$demo"
        exit 0
      fi
      sleep 0.1
    done
    echo "the demo ended without showing the front door"
    exit 1)sh");
  QProcess process;
  process.setProcessEnvironment(DemoEnvironment());
  // Its own process group, so that the X server and the messenger under it end with it.
  process.start("setsid", {"sh", "-c", watch, Script, QString::fromStdString(profile.Path()),
                           X_WINDOW_SHOWS_ICON});
  ASSERT_TRUE(process.waitForStarted());
  const bool ended = process.waitForFinished(120000);
  if (!ended) ::kill(-static_cast<pid_t>(process.processId()), SIGTERM);
  process.waitForFinished(10000);
  const QString seen = QString::fromUtf8(process.readAllStandardOutput());
  const std::string demo = lexovar::test::ReadBytes(profile.Path() + "demo.out");
  ASSERT_TRUE(ended) << "the front door never came: " << demo;
  EXPECT_EQ(process.exitCode(), 0) << seen.toStdString() << demo;
  EXPECT_TRUE(seen.contains("the front door shows the plug-in's icon")) << seen.toStdString();
  EXPECT_NE(demo.find("Opening Lexovar — your words"), std::string::npos) << demo;
}

}  // namespace
}  // namespace lexovar::host::test
