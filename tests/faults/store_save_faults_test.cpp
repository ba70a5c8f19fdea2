// A save that cannot write (a full disk, a folder that cannot be created, a file name taken by a
// folder) keeps every store file whole, says so in the error log, keeps the counts in memory
// and leaves them to the next save that can write.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "tests/faults/full_disk.h"
#include "tests/support/test_support.h"

namespace lexovar::test {
namespace {

namespace fs = std::filesystem;

void Count(uint8_t protocol, std::u16string_view account, const std::vector<std::u16string>& words) {
  for (const std::u16string& word : words) {
    EnsureAccount(protocol, account).Add(word);
    EnsureAccount(0, TotalAccount).Add(word);
  }
}

std::vector<std::u16string> ManyWords(size_t count) {
  std::vector<std::u16string> words;
  for (size_t index = 0; index < count; ++index) words.push_back(u"Word" + IntToText(static_cast<int64_t>(index)));
  return words;
}

// Every regular file under the base folder, by its path relative to the plug-in folder.
std::map<std::string, std::string> FilesUnderBase(const std::string& pluginFolder) {
  std::map<std::string, std::string> files;
  if (!fs::is_directory(pluginFolder + "base")) return files;
  for (const auto& entry : fs::recursive_directory_iterator(pluginFolder + "base")) {
    if (entry.is_regular_file()) files[fs::relative(entry.path(), pluginFolder).string()] = ReadBytes(entry.path());
  }
  return files;
}

// What every store file holds once the memory is saved.
std::map<std::string, std::string> ExpectedFiles() {
  std::map<std::string, std::string> files;
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    if (!ProtocolStores()[protocol]) continue;
    for (const auto& [key, words] : *ProtocolStores()[protocol]) {
      files[ProtocolFolder("", protocol) + StoreFileName(key)] = StoreFileBytes(words);
    }
  }
  return files;
}

struct TSaveFault {
  const char* Name;
  // Applies the fault; the returned object lifts it when destroyed.
  std::function<std::shared_ptr<void>(const std::string& pluginFolder)> Break;
  // Store files (relative to the plug-in folder) that the faulty save cannot write.
  std::vector<std::string> Unsaved;
};

// Test names show the fault's name, not the object's bytes.
void PrintTo(const TSaveFault& fault, std::ostream* out) { *out << fault.Name; }

std::shared_ptr<void> Lift(std::function<void()> mend) {
  return std::shared_ptr<void>(nullptr, [mend](void*) { mend(); });
}

const TSaveFault SaveFaults[] = {
    {"full disk",
     [](const std::string&) { return std::static_pointer_cast<void>(std::make_shared<TFullDisk>(8192)); },
     {"base/ICQ/1 - Big.dat", "base/None/_total.dat"}},
    {"protocol folder taken by a file",
     [](const std::string& plugin) {
       WriteBytes(plugin + "base/Jabber", "not a folder");
       return Lift([plugin] { fs::remove(plugin + "base/Jabber"); });
     },
     {"base/Jabber/3 - New.dat"}},
    {"base folder taken by a file",
     [](const std::string& plugin) {
       fs::rename(plugin + "base", plugin + "base.away");
       WriteBytes(plugin + "base", "not a folder");
       return Lift([plugin] {
         fs::remove(plugin + "base");
         fs::rename(plugin + "base.away", plugin + "base");
       });
     },
     {"base/ICQ/1 - Big.dat", "base/ICQ/2 - Small.dat", "base/None/_total.dat", "base/Jabber/3 - New.dat"}},
    {"store file name taken by a folder",
     [](const std::string& plugin) {
       const std::string small = plugin + "base/ICQ/2 - Small.dat";
       fs::rename(small, small + ".away");
       WriteBytes(small + "/inside", "a folder in the way");
       return Lift([small] {
         fs::remove_all(small);
         fs::rename(small + ".away", small);
       });
     },
     {"base/ICQ/2 - Small.dat"}},
};

class StoreSaveFaults : public testing::TestWithParam<TSaveFault> {
 protected:
  void SetUp() override {
    ReleaseStores();
    SetErrorLogPath(FPlugin.Path() + "Errors.log");
  }
  void TearDown() override {
    ReleaseStores();
    SetErrorLogPath("");
  }
  std::vector<std::string> LogLines() const {
    const std::string log = fs::exists(FPlugin.Path() + "Errors.log") ? ReadBytes(FPlugin.Path() + "Errors.log") : "";
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(log.substr(start, end - start));
    return lines;
  }

  TemporaryFolder FPlugin;
};

TEST_P(StoreSaveFaults, KeepEveryFileWholeAndTheCountsForTheNextSave) {
  const std::string& plugin = FPlugin.Path();
  Count(2, u"1 - Big", ManyWords(2000));
  Count(2, u"2 - Small", {u"Hello"});
  SaveStores(plugin);
  const std::map<std::string, std::string> before = FilesUnderBase(plugin);
  ASSERT_EQ(before, ExpectedFiles());

  Count(2, u"1 - Big", {u"Extra"});
  Count(2, u"2 - Small", {u"Again"});
  Count(3, u"3 - New", {u"Fresh"});
  const std::map<std::string, std::string> after = ExpectedFiles();
  {
    std::shared_ptr<void> fault = GetParam().Break(plugin);
    SaveStores(plugin);
  }

  // Each file is its old self or its new self, never a part; nothing else was left behind.
  const std::map<std::string, std::string> onDisk = FilesUnderBase(plugin);
  for (const auto& [path, bytes] : onDisk) {
    SCOPED_TRACE(path);
    ASSERT_TRUE(after.count(path)) << "a file that is no store file";
    EXPECT_TRUE(bytes == after.at(path) || (before.count(path) && bytes == before.at(path)));
  }
  for (const std::string& path : GetParam().Unsaved) {
    EXPECT_TRUE(onDisk.count(path) == 0 || onDisk.at(path) != after.at(path)) << path << " was written";
    EXPECT_EQ(onDisk.count(path), before.count(path)) << path;
  }
  const std::vector<std::string> log = LogLines();
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.back().find(": Unable to "), std::string::npos) << log.back();

  EXPECT_EQ(ExpectedFiles(), after) << "the counts stay in memory";
  SaveStores(plugin);
  EXPECT_EQ(FilesUnderBase(plugin), after) << "the next save that can writes them";
}

// What an import counted goes to disk with the ledger that says so, or neither does: a save that
// cannot write one of its files writes none (the faults that strike while files are written).
TEST_F(StoreSaveFaults, AnImportsCountsAndLedgerAreWrittenTogetherOrNotAtAll) {
  const std::string& plugin = FPlugin.Path();
  for (const TSaveFault& fault : {SaveFaults[0], SaveFaults[1], SaveFaults[2]}) {
    SCOPED_TRACE(fault.Name);
    ReleaseStores();
    CountedLedger().Clear();
    fs::remove_all(plugin + "base");
    Count(2, u"1 - Big", ManyWords(2000));
    Count(2, u"2 - Small", {u"Hello"});
    SaveStores(plugin);
    const std::map<std::string, std::string> before = FilesUnderBase(plugin);

    Count(2, u"2 - Small", {u"Imported"});
    Count(3, u"3 - New", {u"Imported"});
    CountedLedger().Set("telegram 7", "12 0");
    {
      std::shared_ptr<void> broken = fault.Break(plugin);
      EXPECT_FALSE(SaveStores(plugin));
    }
    EXPECT_EQ(FilesUnderBase(plugin), before);
    EXPECT_TRUE(SaveStores(plugin));
    EXPECT_EQ(FilesUnderBase(plugin).count("base/counted.txt"), 1u);
    EXPECT_NE(FilesUnderBase(plugin).at("base/ICQ/2 - Small.dat"), before.at("base/ICQ/2 - Small.dat"));
  }
  CountedLedger().Clear();
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreSaveFaults, testing::ValuesIn(SaveFaults),
                         [](const testing::TestParamInfo<TSaveFault>& info) {
                           std::string name = info.param.Name;
                           for (char& letter : name) {
                             if (letter == ' ') letter = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace lexovar::test
