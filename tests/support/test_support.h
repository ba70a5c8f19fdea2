// Helpers every test may use: readable UTF-16 in failure messages, temporary folders.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <ostream>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>
#include <string_view>

#include <gtest/gtest-printers.h>

namespace std {
// Prints std::u16string as UTF-8.
void PrintTo(const u16string& text, ostream* out);
}  // namespace std

// GoogleTest has a PrintTo of its own for std::u16string, so an overload beside it is ambiguous
// wherever a text is printed; its printer class is the one place that takes ours instead.
template <>
class testing::internal::UniversalPrinter<std::u16string> {
 public:
  static void Print(const std::u16string& text, std::ostream* out) { std::PrintTo(text, out); }
};

namespace lexovar::test {

// A fresh folder under the system's temporary folder, removed with its content on destruction.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  // The folder's path, ending with "/".
  const std::string& Path() const { return FPath; }

 private:
  std::string FPath;
};

// Starts the program arguments[0] with its output and errors thrown away; -1 when it cannot.
pid_t SpawnQuietly(const std::vector<std::string>& arguments);

// Writes bytes to a file, creating its folders.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// Text as UTF-16LE bytes, without a byte order mark: the store files' lines.
std::string Utf16Le(std::u16string_view text);
// What tells a file replaced or rewritten from one left alone: its inode and modification time.
struct FileStamp {
  uint64_t Inode = 0;
  int64_t ModifiedNanoseconds = 0;
  bool operator==(const FileStamp&) const = default;
};
FileStamp StampOf(const std::string& path);
// Every file and folder under `folder` (itself included), by path.
using FolderStamps = std::map<std::string, FileStamp>;
FolderStamps StampsUnder(const std::string& folder);
// The names of the functions and data that a shared library exports (`nm -D --defined-only`);
// empty when nm is not installed.
std::set<std::string> DefinedDynamicSymbols(const std::string& library);
// A fixture file of tests/data.
std::string FixturePath(const std::string& name);

}  // namespace lexovar::test
