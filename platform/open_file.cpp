// An open file descriptor that reports every failure with the path it stands for, and the exclusive
// temporary files that atomic replacement writes beside their targets.
#include "platform/open_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/files.h"

namespace lexovar {

// Builds the message from the action, the quoted path and the system's text for `error`, so every
// file failure names its file.
[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error) {
  throw std::runtime_error(std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// Takes a descriptor straight from the call that produced it: a negative one throws with the errno
// that call left, so nothing may run in between that could change errno.
OpenFile::OpenFile(int descriptor, const std::string& path) : FDescriptor(descriptor), FPath(path) {
  if (FDescriptor < 0) ThrowFileError("Cannot open", FPath, errno);
}

OpenFile::~OpenFile() {
  // Close sets the descriptor to -1, so a file already closed there is not closed again here.
  if (FDescriptor >= 0) ::close(FDescriptor);
}

void OpenFile::WriteAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(FDescriptor, bytes.data(), bytes.size());
    // A write interrupted by a signal is retried.
    if (written < 0 && errno == EINTR) continue;
    // A write that takes zero bytes sets no errno, so it is reported as ENOSPC.
    if (written <= 0) ThrowFileError("Cannot write", FPath, written < 0 ? errno : ENOSPC);
    bytes.remove_prefix(static_cast<size_t>(written));
  }
}

void OpenFile::Sync() {
  if (::fsync(FDescriptor) != 0) ThrowFileError("Cannot write", FPath, errno);
}

void OpenFile::Close() {
  const int result = ::close(FDescriptor);
  // Marked closed before the check, so a failed close is not repeated by the destructor.
  FDescriptor = -1;
  if (result != 0) ThrowFileError("Cannot write", FPath, errno);
}

namespace {

constexpr const char* TemporaryNameFormat = ".tmp-%08x-%08x";

bool IsTemporaryOfEndedProgram(const char* name) {
  unsigned pid = 0, number = 0;
  int length = 0;
  // Exactly ".tmp-", eight hex digits, "-" and eight hex digits: 5 + 8 + 1 + 8 = 22 characters
  // with nothing after, so other dot files never match.
  if (std::sscanf(name, ".tmp-%8x-%8x%n", &pid, &number, &length) != 2 || length != 22 || name[length] != '\0') return false;
  // Only another program's temporaries go, and only when kill with signal 0 reports ESRCH (no such
  // process); a live process of another user gives EPERM and keeps its files.
  return pid != static_cast<unsigned>(::getpid()) && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

void RemoveTemporariesOfEndedPrograms(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (IsTemporaryOfEndedProgram(entry->d_name)) ::unlinkat(::dirfd(listing), entry->d_name, 0);
  }
  ::closedir(listing);
}

int CreateTemporaryBeside(const std::string& path, std::string& temporaryPath, unsigned permissions) {
  static std::atomic<unsigned> counter{0};
  const std::string folder = FolderOf(path);
  int descriptor = -1;
  do {
    char name[32];
    // The process id keeps names apart between programs and the atomic counter between threads of
    // one program.
    std::snprintf(name, sizeof name, TemporaryNameFormat, static_cast<unsigned>(::getpid()), counter++);
    temporaryPath = folder + name;
    // O_EXCL fails on an existing name instead of opening it; EEXIST (a leftover temporary)
    // retries with the next counter value, and any other failure ends the loop with errno kept.
    descriptor = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(permissions));
  } while (descriptor < 0 && errno == EEXIST);
  return descriptor;
}

}  // namespace lexovar
