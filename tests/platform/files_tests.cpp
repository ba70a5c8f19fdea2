// Files and folders: listing by mask, atomic replacement and the names that must fit.
#include "platform/atomic_file_batch.h"
#include "platform/files.h"

#include <csignal>
#include <filesystem>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace lexovar {
namespace {

using testing::HasSubstr;
using testing::ThrowsMessage;
using testing::UnorderedElementsAre;

// Each case gives a name, a mask and whether they match. "*" may match nothing, so ".dat" matches
// "*.dat", and a leading dot gets no special treatment. Case folding also covers Cyrillic ("Ёж"
// against "ёЖ*").
TEST(Files, MasksMatchCaseInsensitively) {
  const struct {
    const char* name;
    const char* mask;
    bool matches;
  } cases[] = {
      {"a.dat", "*.dat", true},        {"A.DAT", "*.dat", true},       {".hidden.dat", "*.dat", true},
      {".dat", "*.dat", true},         {"a.data", "*.dat", false},     {"a.dat.bak", "*.dat", false},
      {"Ёж - Друг.dat", "ёЖ*.DAT", true}, {"abc", "a?c", true},        {"ac", "a?c", false},
      {"a\xF0\x9F\x98\x80" "c", "a?c", true},  // "?" is one character, not one byte
      {"", "*", true},                 {"x", "", false},               {"aXbXc", "a*b*c", true},
      {"ab", "a*b*c", false},          {"abcbc", "*bc", true},         {"mra123.ysv", "*.YSV", true},
  };
  // The name and mask are printed with a failure so the failing case can be found.
  for (const auto& test : cases) EXPECT_EQ(MatchesMask(test.name, test.mask), test.matches) << test.name << " " << test.mask;
}

// Only regular files and links to them are listed. The folder, the link to it, the dangling link
// and the pipe all match "*.dat", but none is listed.
TEST(Files, ListFilesGivesMatchingFilesHiddenIncludedAndSkipsFoldersAndPipes) {
  test::TemporaryFolder folder;
  const std::string& base = folder.Path();
  for (const char* name : {"a.dat", "B.DAT", ".hidden.dat", "note.txt"}) test::WriteBytes(base + name, "x");
  std::filesystem::create_directory(base + "folder.dat");
  std::filesystem::create_directory_symlink(base + "folder.dat", base + "folder-link.dat");
  std::filesystem::create_symlink(base + "a.dat", base + "file-link.dat");
  std::filesystem::create_symlink(base + "nowhere", base + "dangling.dat");
  ASSERT_EQ(::mkfifo((base + "pipe.dat").c_str(), 0600), 0);

  EXPECT_THAT(ListFiles(base, "*.dat"), UnorderedElementsAre("a.dat", "B.DAT", ".hidden.dat", "file-link.dat"));
  // Path() ends with a separator, so this drops it to check that ListFiles accepts a folder
  // without one.
  const std::string withoutSlash = base.substr(0, base.size() - 1);
  EXPECT_THAT(ListFiles(withoutSlash, "*.TXT"), UnorderedElementsAre("note.txt"));
  // A missing folder gives an empty list rather than an exception.
  EXPECT_TRUE(ListFiles(base + "missing/", "*").empty());
}

TEST(Files, ExistenceAndCreation) {
  test::TemporaryFolder folder;
  const std::string& base = folder.Path();
  test::WriteBytes(base + "file", "x");
  EXPECT_TRUE(FileExists(base + "file"));
  EXPECT_FALSE(DirectoryExists(base + "file"));
  EXPECT_TRUE(DirectoryExists(base));
  EXPECT_FALSE(FileExists(base));
  EXPECT_FALSE(FileExists(base + "missing"));

  // Only one level is created, so it fails while "one/" is missing. The second call on "one/"
  // succeeds because the folder already exists.
  EXPECT_FALSE(CreateDirectoryOneLevel(base + "one/two/"));
  EXPECT_TRUE(CreateDirectoryOneLevel(base + "one/"));
  EXPECT_TRUE(CreateDirectoryOneLevel(base + "one/"));
  EXPECT_TRUE(CreateDirectories(base + "deep/er/still/"));
  EXPECT_TRUE(DirectoryExists(base + "deep/er/still"));
  // CreateDirectories fails where a regular file stands in the path.
  EXPECT_FALSE(CreateDirectories(base + "file/below/"));
}

TEST(Files, ReadWholeFileReadsBytesAndRefusesWhatIsNoFile) {
  test::TemporaryFolder folder;
  const std::string& base = folder.Path();
  // The length is given explicitly because the literal holds zero bytes that would otherwise end
  // the string at the third byte.
  const std::string bytes("\xFF\xFE\0\0tail", 8);
  test::WriteBytes(base + "data", bytes);
  EXPECT_EQ(ReadWholeFile(base + "data"), bytes);
  EXPECT_EQ(FileSize(base + "data"), 8u);
  ASSERT_EQ(::mkfifo((base + "pipe").c_str(), 0600), 0);
  // A missing path, a folder and a pipe are each refused, and the message names the path.
  for (const std::string& path : {base + "missing", base, base + "pipe"}) {
    EXPECT_THAT([&] { ReadWholeFile(path); }, ThrowsMessage<std::runtime_error>(HasSubstr(path)));
  }
  EXPECT_THROW(FileSize(base + "missing"), std::runtime_error);
}

// The second write holds a zero byte, so the whole byte string must survive. Listing "*"
// afterwards shows no temporary file was left beside store.dat.
TEST(Files, WriteFileAtomicallyReplacesTheFileAndLeavesNothingElse) {
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "store.dat";
  WriteFileAtomically(path, "first");
  WriteFileAtomically(path, std::string("sec\0ond", 7));
  EXPECT_EQ(test::ReadBytes(path), std::string("sec\0ond", 7));
  EXPECT_THAT(ListFiles(folder.Path(), "*"), UnorderedElementsAre("store.dat"));
}

// The parent "file" is a regular file, so nothing can be created below it.
TEST(Files, WriteFileAtomicallyThatCannotCreateItsFileThrowsWithThePath) {
  test::TemporaryFolder folder;
  test::WriteBytes(folder.Path() + "file", "x");
  const std::string path = folder.Path() + "file/store.dat";
  EXPECT_THAT([&] { WriteFileAtomically(path, "x"); }, ThrowsMessage<std::runtime_error>(HasSubstr(path)));
}

// A file size limit makes the write fail part way, as a full disk does, whoever runs the test.
class FileSizeLimit {
 public:
  // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing the
  // process. Only the soft limit is lowered, so the hard limit stays as it was.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &FOld);
    FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = FOld;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  // Restores both the limit and the signal handler, so later tests write without a cap.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &FOld);
    std::signal(SIGXFSZ, FOldHandler);
  }

 private:
  // The limits in force before, restored by the destructor.
  rlimit FOld{};
  // The SIGXFSZ handler in force before, restored by the destructor.
  void (*FOldHandler)(int) = nullptr;
};

TEST(Files, WriteFileAtomicallyThatFailsPartWayKeepsTheOldFileWhole) {
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "store.dat";
  test::WriteBytes(path, "old content");
  {
    // A 16-byte cap against a 4096-byte write makes the write stop part way.
    FileSizeLimit limit(16);
    EXPECT_THAT([&] { WriteFileAtomically(path, std::string(4096, 'n')); },
                ThrowsMessage<std::runtime_error>(HasSubstr(path)));
  }
  EXPECT_EQ(test::ReadBytes(path), "old content");
  EXPECT_THAT(ListFiles(folder.Path(), "*"), UnorderedElementsAre("store.dat"));
}

TEST(Files, AtomicFileBatchReplacesOnlyAtCommitAndKeepsTheOthersWhenOneFails) {
  test::TemporaryFolder folder;
  const std::string first = folder.Path() + "a.dat", second = folder.Path() + "b.dat";
  test::WriteBytes(first, "old a");
  test::WriteBytes(second, "old b");
  {
    // A batch destroyed without Commit replaces nothing.
    AtomicFileBatch abandoned;
    abandoned.Add(first, "never");
  }
  EXPECT_EQ(test::ReadBytes(first), "old a");
  AtomicFileBatch batch;
  batch.Add(first, "new a");
  {
    FileSizeLimit limit(16);
    // The failed Add throws and names its path; the first file is still untouched because nothing
    // is replaced before Commit.
    EXPECT_THAT([&] { batch.Add(second, std::string(4096, 'n')); }, ThrowsMessage<std::runtime_error>(HasSubstr(second)));
  }
  EXPECT_EQ(test::ReadBytes(first), "old a");
  std::vector<std::string> failed;
  // The callback is called once for each file that could not be replaced. Only the first file was
  // added successfully, so it alone is replaced and b.dat keeps its old content.
  batch.Commit([&](const std::string& path, const std::string&) { failed.push_back(path); });
  EXPECT_TRUE(failed.empty());
  EXPECT_EQ(test::ReadBytes(first), "new a");
  EXPECT_EQ(test::ReadBytes(second), "old b");
  // No temporary files remain after the commit.
  EXPECT_THAT(ListFiles(folder.Path(), "*"), UnorderedElementsAre("a.dat", "b.dat"));
}

// The journal of renames is written only once the temporaries are on disk: a journal that
// outlives a power cut must not name temporaries that never reached it.
TEST(Files, AtomicFileBatchWritesNoJournalWhenTheFlushFails) {
  test::TemporaryFolder folder;
  // The journal sits outside the files folder, so removing that folder does not stop it from being
  // written.
  const std::string files = folder.Path() + "files/", journal = folder.Path() + ".saving";
  std::filesystem::create_directories(files);
  AtomicFileBatch batch;
  batch.Add(files + "a.dat", "new a");
  batch.Add(files + "b.dat", "new b");
  // The folder gone, its file system cannot be flushed.
  std::filesystem::remove_all(files);
  std::vector<std::string> failed;
  bool journalSeen = false;
  // Commit takes a callback for failures and the journal's path.
  batch.Commit(
      [&](const std::string& path, const std::string&) {
        failed.push_back(path);
        // The journal is checked at the moment of each failure, not just after Commit returns.
        journalSeen = journalSeen || FileExists(journal);
      },
      journal);
  // Both files are reported as failed.
  EXPECT_THAT(failed, UnorderedElementsAre(files + "a.dat", files + "b.dat"));
  EXPECT_FALSE(journalSeen);
  EXPECT_FALSE(FileExists(journal));
}

TEST(Files, AppendToFileCreatesThenAppends) {
  test::TemporaryFolder folder;
  const std::string path = folder.Path() + "Errors.log";
  // The bytes are appended as given, so "\r\n" is kept.
  AppendToFile(path, "one\r\n");
  AppendToFile(path, "two\r\n");
  EXPECT_EQ(test::ReadBytes(path), "one\r\ntwo\r\n");
  // A path below a regular file cannot be opened, and the error names it.
  const std::string below = path + "/x";
  EXPECT_THAT([&] { AppendToFile(below, "x"); }, ThrowsMessage<std::runtime_error>(HasSubstr(below)));
}

// FolderOf keeps the trailing separator, and a bare name has an empty folder. Only the last
// extension is dropped, so ".dat" leaves an empty base name.
TEST(Files, PathParts) {
  const struct {
    const char* path;
    const char* folder;
    const char* baseName;
  } cases[] = {
      {"/p/base/ICQ/123 - Ann.dat", "/p/base/ICQ/", "123 - Ann"},
      {"name.with.dots.dat", "", "name.with.dots"},
      {"/p/.dat", "/p/", ""},
      {"/p/noext", "/p/", "noext"},
      {"/p/", "/p/", ""},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(FolderOf(test.path), test.folder) << test.path;
    EXPECT_EQ(BaseNameWithoutExtension(test.path), test.baseName) << test.path;
  }
}

}  // namespace
}  // namespace lexovar
