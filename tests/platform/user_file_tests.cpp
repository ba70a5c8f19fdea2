// Files the user names: what stands at the named place decides how it is written.
#include "platform/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/support/test_support.h"

namespace lexovar {
namespace {

// stat follows links, so the mode is that of the link's target. A failed stat is reported as a
// test failure.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode;
}

// lstat does not follow links, so this tells whether the name itself is a link.
bool IsLink(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Each case lays out the place, names a path, and checks what the write left; an empty
// `refused` means the write must succeed, otherwise its message must hold that text.
TEST(UserFile, WritesWhatStandsAtThePlaceAsItIs) {
  test::TemporaryFolder folder;
  const std::string root = folder.Path();
  const std::string bytes = "Word,Used,Rank\r\n";
  struct Case {
    const char* name;
    // Each case's check runs after the write, whether the write succeeded or was refused.
    std::function<std::string()> layOut;  // returns the path to name
    const char* refused;
    std::function<void()> check;
  };
  const Case cases[] = {
      {"a new file", [&] { return root + "new.csv"; }, "", [&] { EXPECT_EQ(test::ReadBytes(root + "new.csv"), bytes); }},
      {"a private file keeps its mode",
       [&] {
         test::WriteBytes(root + "private.csv", "old");
         ::chmod((root + "private.csv").c_str(), 0600);
         return root + "private.csv";
       },
       "",
       [&] {
         EXPECT_EQ(test::ReadBytes(root + "private.csv"), bytes);
         EXPECT_EQ(ModeOf(root + "private.csv") & 0777, 0600u);
       }},
      {"a link is followed to its target",
       [&] {
         test::WriteBytes(root + "target/list.csv", "old");
         ::chmod((root + "target/list.csv").c_str(), 0640);
         // The link target is relative and resolves against the link's own folder.
         std::filesystem::create_symlink("target/list.csv", root + "link.csv");
         return root + "link.csv";
       },
       "",
       [&] {
         EXPECT_TRUE(IsLink(root + "link.csv"));
         EXPECT_EQ(test::ReadBytes(root + "target/list.csv"), bytes);
         // The link stays a link, and the target gets the bytes while keeping its 0640 mode.
         EXPECT_EQ(ModeOf(root + "target/list.csv") & 0777, 0640u);
       }},
      {"a dangling link creates its target",
       [&] {
         // The link stays in place, and the file it points to is created.
         std::filesystem::create_symlink(root + "created.csv", root + "dangling.csv");
         return root + "dangling.csv";
       },
       "",
       [&] {
         EXPECT_TRUE(IsLink(root + "dangling.csv"));
         EXPECT_EQ(test::ReadBytes(root + "created.csv"), bytes);
       }},
      {"a character device is written, not replaced", [] { return std::string("/dev/null"); }, "",
       [] { EXPECT_TRUE(S_ISCHR(ModeOf("/dev/null"))); }},
      {"a folder", [&] { return root; }, "Is a directory", [] {}},
      {"a link to a folder",
       [&] {
         std::filesystem::create_symlink(root, root + "folder-link");
         return root + "folder-link";
       },
       "Is a directory", [] {}},
      {"a missing folder", [&] { return root + "missing/out.csv"; }, "No such file or directory",
       [&] { EXPECT_FALSE(FileExists(root + "missing/out.csv")); }},
      {"a place nobody may write, root included", [] { return std::string("/proc/self/out.csv"); }, "/proc/self/out.csv",
       [] {}},
      {"a link loop",
       [&] {
         // Two links point at each other, so resolving either never ends. The system's error text
         // mentions symbolic links.
         std::filesystem::create_symlink(root + "loop-b", root + "loop-a");
         std::filesystem::create_symlink(root + "loop-a", root + "loop-b");
         return root + "loop-a";
       },
       "symbolic links", [] {}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string path = test.layOut();
    // An empty `refused` text means success is expected.
    if (*test.refused == '\0') {
      EXPECT_NO_THROW(WriteUserFile(path, bytes));
    } else {
      try {
        WriteUserFile(path, bytes);
        ADD_FAILURE() << "written";
      } catch (const std::runtime_error& error) {
        // A refusal must carry both the reason and the named path.
        EXPECT_NE(std::string(error.what()).find(test.refused), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
      }
    }
    test.check();
  }
  // Nothing but the files named is left in the folder: no temporary files.
  for (const auto& entry : std::filesystem::directory_iterator(root))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".tmp")) << entry.path();
}

// A reader at the other end of a pipe gets the bytes; the pipe stays a pipe.
TEST(UserFile, APipeIsWrittenDirectly) {
  test::TemporaryFolder folder;
  const std::string pipe = folder.Path() + "pipe.csv";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opening a pipe for writing blocks until a reader opens it, so the reader starts on its own
  // thread first.
  auto read = std::async(std::launch::async, [&] { return test::ReadBytes(pipe); });
  WriteUserFile(pipe, "through the pipe");
  EXPECT_EQ(read.get(), "through the pipe");
  // The pipe is written through, not replaced by a regular file.
  EXPECT_TRUE(S_ISFIFO(ModeOf(pipe)));
}

// "-" is standard output.
TEST(UserFile, ADashIsStandardOutput) {
  test::TemporaryFolder folder;
  const std::string out = folder.Path() + "out";
  // Standard output is saved and redirected to a file for the write, then restored.
  const int saved = ::dup(STDOUT_FILENO);
  const int file = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, STDOUT_FILENO);
  WriteUserFile("-", "to standard output");
  ::dup2(saved, STDOUT_FILENO);
  ::close(file);
  ::close(saved);
  EXPECT_EQ(test::ReadBytes(out), "to standard output");
  // "-" must not be created as a file in the working folder.
  EXPECT_FALSE(FileExists("-"));
}

// A read-only file is not replaced behind the user's back; root may write anything.
TEST(UserFile, AReadOnlyFileIsRefusedAndKept) {
  // Root may write a read-only file, so the refusal cannot be checked as root.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  test::TemporaryFolder folder;
  const std::string file = folder.Path() + "kept.csv";
  test::WriteBytes(file, "old");
  ::chmod(file.c_str(), 0444);
  EXPECT_THROW(WriteUserFile(file, "new"), std::runtime_error);
  EXPECT_EQ(test::ReadBytes(file), "old");
}

}  // namespace
}  // namespace lexovar
