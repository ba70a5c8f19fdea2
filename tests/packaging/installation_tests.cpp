// `cmake --install` of this build: what it lays out, and the installed messenger run as a user
// runs it, with a new default profile that it fills from the installed plug-in.
#include <gtest/gtest.h>

#include <regex>

#include <QImage>

#include "tests/packaging/installation.h"

namespace lexovar::packaging::test {
namespace {

using lexovar::test::ReadBytes;
using lexovar::test::TemporaryFolder;

// Tests the installed layout and the installed programs, all against the one shared installation;
// PluginFolder is the plug-in's folder relative to the prefix. The fixture fails every test when
// the installation failed. The tests check the installed files against a list and an allowed
// pattern, along with the icon and the desktop entries. They run the installed host on the demo
// messages and check the new default profile it makes. They check the version and that the manual
// page names every option from --help.
const std::string PluginFolder = "lib/lexovar/LexovarII/";

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running.
    if (!installation.Problem().empty()) GTEST_FAIL() << installation.Problem();
  }
  QString Host() const { return QString::fromStdString(installation.Prefix() + "bin/lexovar-host"); }
  // The first fixture made starts the install, and later ones reuse it.
  const Installation& installation = Installation::Get();
};

TEST_F(InstalledProgram, HoldsTheMessengerPluginMenuEntryManualAndDocumentsOnly) {
  const std::set<std::string> files = installation.Files();
  for (const std::string& expected : std::vector<std::string>{"bin/lexovar-host", "bin/lexovar", PluginFolder + "LexovarII.so", PluginFolder + "ysv.so", PluginFolder + "Translations.ini",
        PluginFolder + "main.ico", "share/applications/lexovar-host.desktop",
        "share/icons/hicolor/32x32/apps/lexovar-host.png", "share/man/man1/lexovar-host.1.gz",
        "share/applications/lexovar.desktop", "share/man/man1/lexovar.1.gz", "share/doc/lexovar/README.md", "share/doc/lexovar/copyright", "share/doc/lexovar/changelog.gz"}) {
    EXPECT_TRUE(files.count(expected)) << expected;
  }
  // A messenger plug-in is checked only when the build gives its path.
  for (const char* messengerPlugin : {LEXOVAR_WEECHAT_PLUGIN, LEXOVAR_PURPLE_PLUGIN})
    if (messengerPlugin[0] != '\0') EXPECT_TRUE(files.count(messengerPlugin)) << messengerPlugin;
  // Whatever data the build lays beside its plug-in is installed with it.
  for (const std::string& data : FilesUnder(LEXOVAR_PLUGIN_BUILD_DIR)) {
    // Files under base/ and .log files are not expected in the installation.
    if (data.starts_with("base/") || data.ends_with(".log")) continue;
    EXPECT_TRUE(files.count(PluginFolder + data)) << data;
  }
  // Every installed file must fully match one of these forms.
  const std::regex allowed("bin/lexovar-host|bin/lexovar|lib/lexovar/LexovarII/.+|share/applications/lexovar(-host)?\\.desktop|"
                           "share/icons/hicolor/[0-9]+x[0-9]+/apps/lexovar-host\\.png|share/man/man1/.+\\.1\\.gz|"
                           "share/doc/lexovar/.+|lib/.*weechat/plugins/lexovar\\.so|lib/.*purple-2/lexovar-purple\\.so");
  for (const std::string& file : files) EXPECT_TRUE(std::regex_match(file, allowed)) << "installed, but not ours to install: " << file;

  const QImage icon(QString::fromStdString(installation.Prefix() + "share/icons/hicolor/32x32/apps/lexovar-host.png"));
  EXPECT_EQ(icon.size(), QSize(32, 32));
  for (const char* entry : {"lexovar-host.desktop", "lexovar.desktop"}) {
    // Without desktop-file-validate, the entries are not checked.
    if (!Installed("desktop-file-validate")) break;
    const ProgramRun check = RunProgram("desktop-file-validate",
                                        {QString::fromStdString(installation.Prefix() + "share/applications/" + entry)});
    EXPECT_EQ(check.exitCode, 0) << entry << check.out << check.errors;
    // The validator must print nothing at all, not even hints.
    EXPECT_EQ(check.out + check.errors, "") << entry << ": no hint either";
  }
}

TEST_F(InstalledProgram, CountsTheDemoInANewDefaultProfileFilledFromTheInstalledPlugin) {
  TemporaryFolder data;
  auto environment = QProcessEnvironment::systemEnvironment();
  // With XDG_DATA_HOME in a temporary folder, the default profile is made at lexovar/default/
  // under it.
  environment.insert("XDG_DATA_HOME", QString::fromStdString(data.Path()));
  // Qt's offscreen platform lets the host run without a display.
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  const ProgramRun run = RunProgram(Host(), {"--replay", LEXOVAR_DEMO_MESSAGES, "--top", "20"}, environment);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.out.find("Sent 400 messages"), std::string::npos) << run.out << run.errors;
  EXPECT_NE(run.out.find("  20. "), std::string::npos) << run.out;

  const std::string profile = data.Path() + "lexovar/default/";
  // Each plug-in file in the new profile must match the installed file byte for byte.
  for (const char* file : {"LexovarII.so", "ysv.so", "Translations.ini", "main.ico"}) {
    EXPECT_EQ(ReadBytes(profile + "Plugins/LexovarII/" + file), ReadBytes(installation.Prefix() + PluginFolder + file)) << file;
  }
  EXPECT_FALSE(ReadBytes(profile + "Plugins/LexovarII/base/None/_total.dat").empty());

  const ProgramRun top = RunProgram(Host(), {"--profile", QString::fromStdString(profile), "--top", "3"}, environment);
  EXPECT_EQ(top.exitCode, 0) << top.errors;
  // A third entry from the named profile shows that it holds the demo's counts.
  EXPECT_NE(top.out.find("   3. "), std::string::npos) << "the named profile is the same one: " << top.out;
}

TEST_F(InstalledProgram, TellsItsVersionAndDescribesEveryOptionInItsManualPage) {
  const ProgramRun version = RunProgram(Host(), {"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.out, "lexovar-host " LEXOVAR_VERSION "\n");

  const std::string manual = installation.Uncompressed("share/man/man1/lexovar-host.1.gz");
  ASSERT_FALSE(manual.empty());
  const std::string usage = RunProgram(Host(), {"--help"}).out;
  // Every long option in the --help text must appear in the manual page.
  const std::regex option("--[a-z][a-z-]*");
  for (std::sregex_iterator found(usage.begin(), usage.end(), option), end; found != end; ++found) {
    // The manual page writes each hyphen of an option as "\-".
    const std::string written = std::regex_replace(found->str(), std::regex("-"), "\\-");
    EXPECT_NE(manual.find(written), std::string::npos) << found->str() << " is not in the manual page";
  }
  if (Installed("man")) {
    auto environment = QProcessEnvironment::systemEnvironment();
    // MANWIDTH sets the width to 80 columns instead of the terminal's width.
    environment.insert("MANWIDTH", "80");
    // --warnings makes man pass groff's warnings to standard error, which must stay empty.
    const ProgramRun shown = RunProgram("man", {"--warnings", "-E", "UTF-8", "-l",
                                               QString::fromStdString(installation.Prefix() + "share/man/man1/lexovar-host.1.gz")},
                                        environment);
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_EQ(shown.errors, "") << "groff warns about the manual page";
  }
}

}  // namespace
}  // namespace lexovar::packaging::test
