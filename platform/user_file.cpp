// Writing a file whose place the user named.
#include "platform/user_file.h"

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/open_file.h"

namespace lexovar {

namespace {

// As many links as the system itself follows in one path.
constexpr int MaxLinksFollowed = 40;

// The place a chain of symbolic links ends at (which may not exist yet: a dangling link names
// the file to create), with its status; `exists` is false when nothing stands there.
std::string FinalPlace(const std::string& path, struct stat& info, bool& exists) {
  std::string place = path;
  for (int followed = 0; followed <= MaxLinksFollowed; ++followed) {
    if (::lstat(place.c_str(), &info) != 0) {
      if (errno != ENOENT) ThrowFileError("Cannot write", path, errno);
      exists = false;
      return place;
    }
    exists = true;
    if (!S_ISLNK(info.st_mode)) return place;
    std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t length = ::readlink(place.c_str(), target.data(), target.size());
    if (length < 0) ThrowFileError("Cannot write", path, errno);
    target.resize(static_cast<size_t>(length));
    place = target.starts_with('/') ? target : FolderOf(place) + target;
  }
  ThrowFileError("Cannot write", path, ELOOP);
}

void WriteDirectly(int descriptor, const std::string& path, std::string_view bytes) {
  OpenFile file(descriptor, path);
  file.WriteAll(bytes);
  file.Close();
}

// Written beside the file and renamed over it, with the mode and (where allowed) the owner of
// the file it replaces. A file the user may write in a folder they may not (a shared file) is
// written in place.
void ReplaceRegularFile(const std::string& place, const std::string& path, const struct stat& info, std::string_view bytes) {
  if (::access(place.c_str(), W_OK) != 0) ThrowFileError("Cannot write", path, errno);
  const std::string folder = FolderOf(place);
  if (::access(folder.empty() ? "." : folder.c_str(), W_OK) != 0)
    return WriteDirectly(::open(place.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY), path, bytes);
  WriteFileAtomically(place, bytes, [&](int descriptor) {
    if (::fchmod(descriptor, info.st_mode & 07777) != 0) ThrowFileError("Cannot write", path, errno);
    // Only root may give the file to its owner; anyone else owns what they write anyway.
    [[maybe_unused]] const int owned = ::fchown(descriptor, info.st_uid, info.st_gid);
  });
}

}  // namespace

void WriteUserFile(const std::string& path, std::string_view bytes) {
  if (path == StandardOutputName) return WriteDirectly(::dup(STDOUT_FILENO), path, bytes);
  if (path.empty()) ThrowFileError("Cannot write", path, ENOENT);
  struct stat info {};
  bool exists = false;
  const std::string place = FinalPlace(path, info, exists);
  if (!exists) return WriteFileAtomically(place, bytes);
  if (S_ISREG(info.st_mode)) return ReplaceRegularFile(place, path, info, bytes);
  if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))
    return WriteDirectly(::open(place.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY), path, bytes);
  if (S_ISDIR(info.st_mode)) ThrowFileError("Cannot write", path, EISDIR);
  throw std::runtime_error("Cannot write \"" + path + "\": it is neither a file, a pipe nor a terminal");
}

}  // namespace lexovar
