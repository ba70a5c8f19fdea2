// Helpers every test may use: readable UTF-16 in failure messages, temporary folders.
#include "tests/support/test_support.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <fstream>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/utf.h"

namespace std {
// Defined in namespace std so argument-dependent lookup finds it for std::u16string; the header's
// printer specialization calls it.
void PrintTo(const u16string& text, ostream* out) { *out << '"' << lexovar::Utf16ToUtf8(text) << '"'; }
}  // namespace std

extern char** environ;

namespace lexovar::test {

TemporaryFolder::TemporaryFolder() {
  // The counter separates folders of one process, and the process id and random number separate
  // test programs running at once.
  static std::atomic<int> counter{0};
  std::random_device random;
  auto base = std::filesystem::temp_directory_path() /
              ("lexovar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
               std::to_string(random()));
  std::filesystem::create_directories(base);
  FPath = base.string() + "/";
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  // Owner permissions are restored on the folder itself so that a test which made it read-only
  // does not stop remove_all; errors are ignored because a destructor must not throw.
  std::filesystem::permissions(FPath, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(FPath, ignored);
}

pid_t SpawnQuietly(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // argv[0] must be a path, as posix_spawn does not search PATH; the child inherits this
  // environment, and the caller must wait for the returned pid.
  const int failed = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return failed == 0 ? pid : -1;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

FileStamp StampOf(const std::string& path) {
  struct stat info {};
  // lstat stamps a symbolic link itself, not its target; a missing path gives the zero stamp.
  if (::lstat(path.c_str(), &info) != 0) return {};
  // Seconds and nanoseconds become one count: 2 s and 5 ns give 2000000005.
  return {static_cast<uint64_t>(info.st_ino), int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
}

FolderStamps StampsUnder(const std::string& folder) {
  FolderStamps stamps{{folder, StampOf(folder)}};
  // The iterator skips its starting folder, which is why the map starts with it.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) stamps[entry.path().string()] = StampOf(entry.path().string());
  return stamps;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Low byte first: u'A' (0x0041) gives the bytes 0x41, 0x00.
std::string Utf16Le(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::set<std::string> DefinedDynamicSymbols(const std::string& library) {
  // The pipe is closed by pclose on return; the library path is quoted for the shell, and nm's
  // errors are discarded.
  std::unique_ptr<FILE, int (*)(FILE*)> nm(popen(("nm -D --defined-only '" + library + "' 2>/dev/null").c_str(), "r"),
                                           pclose);
  std::set<std::string> exported;
  char line[512];
  while (nm && fgets(line, sizeof line, nm.get()) != nullptr) {
    char type[8], name[400];
    // Lines are "address type name": the address is skipped, widths keep within the buffers, and
    // lines without both fields are ignored.
    if (std::sscanf(line, "%*s %7s %399s", type, name) == 2) exported.insert(name);
  }
  return exported;
}

std::string FixturePath(const std::string& name) { return std::string(LEXOVAR_TEST_DATA_DIR) + "/" + name; }

}  // namespace lexovar::test
