// Helpers every test may use: readable UTF-16 in failure messages, temporary folders.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace std {
// GoogleTest prints std::u16string through this, as UTF-8.
void PrintTo(const u16string& text, ostream* out);
}  // namespace std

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

// Writes bytes to a file, creating its folders.
void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
// A fixture file of tests/data.
std::string FixturePath(const std::string& name);

}  // namespace lexovar::test
