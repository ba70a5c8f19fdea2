// The host's smiley codes: how the definition file is read and how its codes leave a message.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/path_change_watch.h"
#include "plugin/engine/smiley_codes.h"
#include "plugin/engine/text_cleaner.h"
#include "tests/engine/engine_corpus.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using Codes = std::vector<std::u16string>;

TEST(SmileyCodes, EveryCommaPieceOfEveryLineIsACode) {
  EXPECT_EQ(ParseSmileyCodes("a,b,,c"), (Codes{u"a", u"b", u"", u"c"}));
  EXPECT_EQ(ParseSmileyCodes("x, y\r\n:)\r:-(\n[Section]"), (Codes{u"x", u" y", u":)", u":-(", u"[Section]"}));
  EXPECT_EQ(ParseSmileyCodes("\xCF\xD0\xC8\xC2\xC5\xD2"), Codes{u"ПРИВЕТ"});
  EXPECT_EQ(ParseSmileyCodes(""), Codes{});
}

TEST(SmileyCodes, FolderTwoLevelsAboveThePlugin) {
  test::TemporaryFolder root;
  std::string definition = ":),;)\r\n";
  std::string pluginFolder = test::MakeProfile(root.Path(), &definition);
  EXPECT_EQ(SmileyFolder(pluginFolder), root.Path() + "Smilies/QIP Infium smilies/");
  EXPECT_EQ(ReadSmileyCodes(pluginFolder), (Codes{u":)", u";)"}));
}

TEST(SmileyCodes, MissingFolderGivesNoCodesAndUnreadableFileFails) {
  test::TemporaryFolder root;
  std::string pluginFolder = test::MakeProfile(root.Path(), nullptr);
  EXPECT_EQ(ReadSmileyCodes(pluginFolder), Codes{});
  EXPECT_EQ(ReadSmileyCodes(""), Codes{});
  std::filesystem::create_directories(SmileyFolder(pluginFolder));
  EXPECT_THROW(ReadSmileyCodes(pluginFolder), std::runtime_error);
}

TEST(SmileyCodes, FolderThatTheCodePageCannotNameIsNotFound) {
  test::TemporaryFolder root;
  std::string definition = "a";
  std::string pluginFolder = test::MakeProfile(root.Path() + "\xE4\xB8\xAD/", &definition);
  EXPECT_EQ(ReadSmileyCodes(pluginFolder), Codes{});
}

// Without a plug-in folder (none known yet, or one whose name is not UTF-8) there is no smiley
// folder and there are no codes, whatever lies in or two levels above the working directory.
TEST(SmileyCodes, NoPluginFolderMeansNoCodesWhateverTheWorkingDirectory) {
  test::TemporaryFolder root;
  std::string definition = "ab";
  const std::string pluginFolder = test::MakeProfile(root.Path(), &definition);
  const std::filesystem::path before = std::filesystem::current_path();
  for (const std::string& workingDirectory : {pluginFolder, SmileyFolder(pluginFolder)}) {
    std::filesystem::current_path(workingDirectory);
    for (const std::string& folder : {std::string(), std::string("\xFF/")}) {
      SCOPED_TRACE(workingDirectory + " and the plug-in folder \"" + folder + "\"");
      EXPECT_EQ(SmileyFolder(folder), "");
      EXPECT_EQ(ReadSmileyCodes(folder), Codes{});
      TTextCleaner cleaner(folder);
      std::u16string text = u"abc ";
      cleaner.CleanText(text, TSettings{}, nullptr);
      EXPECT_EQ(text, u"abc ");
    }
  }
  std::filesystem::current_path(before);
}

class SmileyRemovalTest : public ::testing::Test {
 protected:
  std::u16string Clean(std::u16string text) {
    FCleaner.CleanText(text, TSettings{}, nullptr);
    return text;
  }
  void Define(const std::string& bytes) {
    test::WriteBytes(FDefinitionPath, bytes);
    // A rewrite within the same clock tick keeps size and time apart by hand.
    struct timespec times[2] = {{0, UTIME_OMIT}, {++FTick, 0}};
    utimensat(AT_FDCWD, FDefinitionPath.c_str(), times, 0);
  }

  test::TemporaryFolder FRoot;
  std::string FPluginFolder = test::MakeProfile(FRoot.Path(), nullptr);
  std::string FDefinitionPath = SmileyFolder(FPluginFolder) + "_define.ini";
  TTextCleaner FCleaner{FPluginFolder};
  time_t FTick = 1'000'000;
};

TEST_F(SmileyRemovalTest, CodesLeaveWordsWhateverTheirCase) {
  Define("ab,\xCF\xCB\xCE\xD5\xCE,:-)\r\n");  // "ПЛОХО"
  EXPECT_EQ(Clean(u"grAB cab :-) неплохо "), u"gr c  не ");
}

TEST_F(SmileyRemovalTest, FileOrderDecides) {
  Define("2:,12:3");
  EXPECT_EQ(Clean(u"12:3 "), u"13 ");
}

// Between two letters a code is part of what was written: "user:password" with the code ":p".
TEST_F(SmileyRemovalTest, CodesBetweenTwoLettersStay) {
  Define(":p,:-)");
  EXPECT_EQ(Clean(u"user:password :p a:pb :-)c d:-) :PA(:p) "), u"user password  a pb c d A ");
}

// With codes the links are found in the code-page text, after the codes have gone.
TEST_F(SmileyRemovalTest, LinksGoAfterTheCodesWhereverTheyStand) {
  Define(":)");
  EXPECT_EQ(Clean(u"a:)www.x b www."), u"a b ");
  EXPECT_EQ(Clean(u"see www."), u"see ");
  EXPECT_EQ(Clean(u"later email:) "), u"later email ");
}

TEST_F(SmileyRemovalTest, AChangedFileAppliesToTheNextText) {
  EXPECT_EQ(Clean(u"ab "), u"ab ");
  Define("a");
  EXPECT_EQ(Clean(u"ab "), u"b ");
  Define("b");
  EXPECT_EQ(Clean(u"ab "), u"a ");
  std::filesystem::remove_all(SmileyFolder(FPluginFolder));
  EXPECT_EQ(Clean(u"ab "), u"ab ");
}

// An import holds the set: a hold reads it once (what changed before it applies at once), a change
// during it applies once it ends.
TEST_F(SmileyRemovalTest, AHeldSetIsReadOnceAndChangesApplyAfterTheHold) {
  Define("a");
  EXPECT_EQ(Clean(u"ab "), u"b ");
  Define("b");
  {
    const TSmileyCodesHeld held;
    EXPECT_EQ(Clean(u"ab "), u"a ");
    Define("ab");
    EXPECT_EQ(Clean(u"ab "), u"a ");
  }
  EXPECT_EQ(Clean(u"ab "), u" ");
}

TEST_F(SmileyRemovalTest, UnreadableFileGivesNoCodesAndOneLogLine) {
  SetErrorLogPath(FRoot.Path() + "Errors.log");
  Define("a");
  EXPECT_EQ(Clean(u"ab "), u"b ");
  std::filesystem::remove(FDefinitionPath);
  EXPECT_EQ(Clean(u"ab "), u"ab ");
  EXPECT_EQ(Clean(u"ab "), u"ab ");
  std::string log = test::ReadBytes(FRoot.Path() + "Errors.log");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find("_define.ini"), std::string::npos) << log;
  Define("b");
  EXPECT_EQ(Clean(u"ab "), u"a ");
  SetErrorLogPath("");
}

namespace fs = std::filesystem;

// Every way in which the smiley file, its name or a folder on its way can change: each shows in
// the very text after it, whether or not the change moves the file's times.
TEST(SmileyFileChanges, EachShowsInTheNextText) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& root)> Change;
    std::u16string Expected;  // of "ab " after the change; "b " before it
  };
  const std::string setFolder = "Smilies/QIP Infium smilies/";
  const std::string file = setFolder + "_define.ini";
  auto rewriteInPlace = [](const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  const TCase cases[] = {
      {"rewritten in place, size kept", [&](const std::string& root) { rewriteInPlace(root + file, "b"); }, u"a "},
      {"replaced by a renamed file",
       [&](const std::string& root) {
         test::WriteBytes(root + setFolder + "new.ini", "b");
         fs::rename(root + setFolder + "new.ini", root + file);
       },
       u"a "},
      {"written through a second name",
       [&](const std::string& root) {
         fs::create_hard_link(root + file, root + "elsewhere.ini");
         rewriteInPlace(root + "elsewhere.ini", "b");
       },
       u"a "},
      {"deleted", [&](const std::string& root) { fs::remove(root + file); }, u"ab "},
      {"its folder renamed", [&](const std::string& root) { fs::rename(root + setFolder, root + "Smilies/old"); }, u"ab "},
      {"a folder above renamed", [&](const std::string& root) { fs::rename(root + "Smilies", root + "Old"); }, u"ab "},
  };
  for (const TCase& row : cases) {
    SCOPED_TRACE(row.Name);
    test::TemporaryFolder root;
    const std::string definition = "a";
    TTextCleaner cleaner(test::MakeProfile(root.Path(), &definition));
    auto clean = [&cleaner](std::u16string text) {
      cleaner.CleanText(text, TSettings{}, nullptr);
      return text;
    };
    EXPECT_EQ(clean(u"ab "), u"b ");
    row.Change(root.Path());
    EXPECT_EQ(clean(u"ab "), row.Expected);
  }
}

TEST(SmileyFileChanges, ALinkOnTheWayPointedElsewhereAndAFolderCreatedLater) {
  test::TemporaryFolder root;
  const std::string pluginFolder = test::MakeProfile(root.Path(), nullptr);
  test::WriteBytes(root.Path() + "SetA/QIP Infium smilies/_define.ini", "a");
  fs::create_directories(root.Path() + "SetB");
  fs::create_directory_symlink("SetA", root.Path() + "Smilies");
  TTextCleaner cleaner(pluginFolder);
  auto clean = [&cleaner](std::u16string text) {
    cleaner.CleanText(text, TSettings{}, nullptr);
    return text;
  };
  EXPECT_EQ(clean(u"ab "), u"b ");
  // The link's target holds no smiley set yet; then one is made inside it.
  fs::create_directory_symlink("SetB", root.Path() + "Smilies.new");
  fs::rename(root.Path() + "Smilies.new", root.Path() + "Smilies");
  EXPECT_EQ(clean(u"ab "), u"ab ");
  fs::create_directories(root.Path() + "SetB/QIP Infium smilies");
  EXPECT_EQ(clean(u"ab "), u"ab ");
  test::WriteBytes(root.Path() + "SetB/QIP Infium smilies/_define.ini", "b");
  EXPECT_EQ(clean(u"ab "), u"a ");
}

// Changes to other names in the watched folders are no reason to look at the file again.
TEST(SmileyFileChanges, OtherNamesInTheWatchedFoldersAreNoChange) {
  test::TemporaryFolder root;
  test::WriteBytes(root.Path() + "set/_define.ini", "a");
  TPathChangeWatch watch(root.Path() + "set/_define.ini");
  EXPECT_TRUE(watch.MayHaveChanged());
  watch.Arm();
  EXPECT_FALSE(watch.MayHaveChanged());
  test::WriteBytes(root.Path() + "set/smile.gif", "GIF");
  fs::create_directories(root.Path() + "other");
  EXPECT_FALSE(watch.MayHaveChanged());
  test::WriteBytes(root.Path() + "set/_define.ini", "b");
  EXPECT_TRUE(watch.MayHaveChanged());
  watch.Arm();
  EXPECT_FALSE(watch.MayHaveChanged());
  EXPECT_TRUE(TPathChangeWatch("relative/_define.ini").MayHaveChanged());
}

// Without inotify (here: no file descriptor to spare when the cleaner is made) every text looks
// at the file's status, as before there was a watch.
TEST_F(SmileyRemovalTest, WithoutAWatchAChangedFileStillAppliesToTheNextText) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  rlimit none = limit;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
  auto cleaner = std::make_unique<TTextCleaner>(FPluginFolder);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
  auto clean = [&cleaner](std::u16string text) {
    cleaner->CleanText(text, TSettings{}, nullptr);
    return text;
  };
  Define("a");
  EXPECT_EQ(clean(u"ab "), u"b ");
  Define("b");
  EXPECT_EQ(clean(u"ab "), u"a ");
  std::filesystem::remove_all(SmileyFolder(FPluginFolder));
  EXPECT_EQ(clean(u"ab "), u"ab ");
}

}  // namespace
}  // namespace lexovar
