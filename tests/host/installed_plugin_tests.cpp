// How an installed host finds its profile and keeps the profile's copy of the installed plug-in.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/installed_plugin.h"
#include "platform/profile_paths.h"
#include "tests/support/test_support.h"

namespace lexovar::host {
namespace {

namespace fs = std::filesystem;
using test::ReadBytes;
using test::TemporaryFolder;
using test::WriteBytes;

// The cases expect the same rules for either folder: a trailing slash is dropped before the rest
// is joined on, and an unset, empty or relative XDG data home falls back to .local/share under the
// home folder.
TEST(DefaultProfileFolder, FollowsTheXdgDataHomeOrTheHomeFolder) {
  const struct {
    const char* xdgDataHome;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/me", "/home/me", "/data/me/lexovar/default/"},
      {"/data/me/", "/home/me", "/data/me/lexovar/default/"},
      {nullptr, "/home/me", "/home/me/.local/share/lexovar/default/"},
      {"", "/home/me/", "/home/me/.local/share/lexovar/default/"},
      {"relative/data", "/home/me", "/home/me/.local/share/lexovar/default/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultProfileFolder(c.xdgDataHome, c.home), c.expected) << (c.xdgDataHome ? c.xdgDataHome : "(unset)");
  }
  // With no usable folder at all, either both unset or a relative data home beside an empty home,
  // there is nothing to fall back on and the call throws instead of giving a path.
  EXPECT_THROW(DefaultProfileFolder(nullptr, nullptr), std::runtime_error);
  EXPECT_THROW(DefaultProfileFolder("relative", ""), std::runtime_error);
}

class PluginCopy : public ::testing::Test {
 protected:
  std::string Installed(const std::string& name) const { return installed.Path() + name; }
  std::string Copy(const std::string& name) const { return profile.Path() + "Plugins/LexovarII/" + name; }
  // Refreshes into Plugins/LexovarII/ of the profile. The strings returned name the files that
  // could not be copied, so an empty vector means every installed file was handled.
  std::vector<std::string> Refresh() const { return RefreshPluginCopy(installed.Path(), profile.Path() + "Plugins/LexovarII/"); }
  // Moves a file's time by `seconds` from the installed file's time.
  void SetTime(const std::string& path, const std::string& installedName, int seconds) const {
    // Tying times to the installed file keeps "newer" and "older" true whatever the clock read
    // when SetUp wrote the files; +60 makes a file one minute newer than the installed one.
    fs::last_write_time(path, fs::last_write_time(Installed(installedName)) + std::chrono::seconds(seconds));
  }

  // One file sits in a subfolder, so a refresh must also create the folders below the plug-in's
  // copy.
  void SetUp() override {
    WriteBytes(Installed("LexovarII.so"), "plug-in 1");
    WriteBytes(Installed("Translations.ini"), "texts 1");
    WriteBytes(Installed("words/english.txt"), "the\nand\n");
  }
  TemporaryFolder installed;
  TemporaryFolder profile;
};

TEST_F(PluginCopy, FillsANewProfileWithEveryInstalledFileAndItsTime) {
  EXPECT_TRUE(Refresh().empty());
  for (const char* name : {"LexovarII.so", "Translations.ini", "words/english.txt"}) {
    EXPECT_EQ(ReadBytes(Copy(name)), ReadBytes(Installed(name))) << name;
    EXPECT_EQ(fs::last_write_time(Copy(name)), fs::last_write_time(Installed(name))) << name;
  }
}

TEST_F(PluginCopy, RefreshesOlderAndMissingCopiesAndKeepsNewerOnesAndTheCounts) {
  ASSERT_TRUE(Refresh().empty());
  // Files that only the profile has, such as the counts and the log, must come through a refresh
  // untouched.
  WriteBytes(Copy("base/None/_total.dat"), "counts");
  WriteBytes(Copy("Errors.log"), "log");
  WriteBytes(Copy("Translations.ini"), "texts edited by the user");
  // The user's edit is a minute newer than the installed text, so the refresh leaves it as it is.
  SetTime(Copy("Translations.ini"), "Translations.ini", 60);
  fs::remove(Copy("words/english.txt"));
  // An upgrade: a newer plug-in; the user's edited texts stay newer than the installed ones.
  WriteBytes(Installed("LexovarII.so"), "plug-in 2");
  // The installed plug-in moves from its new time T to T+30. The next line then reads T+30 and
  // sets the copy to T+30-30 = T, which is 30 s older, so the copy is replaced.
  SetTime(Installed("LexovarII.so"), "LexovarII.so", 30);
  SetTime(Copy("LexovarII.so"), "LexovarII.so", -30);

  EXPECT_TRUE(Refresh().empty());
  EXPECT_EQ(ReadBytes(Copy("LexovarII.so")), "plug-in 2");
  EXPECT_EQ(ReadBytes(Copy("words/english.txt")), "the\nand\n");
  EXPECT_EQ(ReadBytes(Copy("Translations.ini")), "texts edited by the user");
  EXPECT_EQ(ReadBytes(Copy("base/None/_total.dat")), "counts");
  EXPECT_EQ(ReadBytes(Copy("Errors.log")), "log");
}

TEST_F(PluginCopy, NamesAFileItCannotCopyAndCopiesTheRest) {
  // A folder in the copy's place makes writing Translations.ini fail. Its time is set a minute
  // older so the refresh does try to replace it; the other files must still be copied.
  fs::create_directories(Copy("Translations.ini/held"));
  SetTime(Copy("Translations.ini"), "Translations.ini", -60);
  const auto problems = Refresh();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("Translations.ini"), std::string::npos) << problems[0];
  EXPECT_EQ(ReadBytes(Copy("LexovarII.so")), "plug-in 1");
  EXPECT_EQ(ReadBytes(Copy("words/english.txt")), "the\nand\n");
}

}  // namespace
}  // namespace lexovar::host
