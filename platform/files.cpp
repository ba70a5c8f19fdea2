// Files and folders.
#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <unicode/utf16.h>

#include "platform/open_file.h"
#include "platform/unicode_case.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

// stat follows symbolic links: a link to a regular file counts as that file, and a dangling link
// counts as missing.
bool StatFollowingLinks(const std::string& path, struct stat& info) { return ::stat(path.c_str(), &info) == 0; }

// Only regular files count as files: a folder, a pipe or a device would block or fail a reader.
bool IsRegularFile(const std::string& path) {
  struct stat info;
  return StatFollowingLinks(path, info) && S_ISREG(info.st_mode);
}

// A name or mask as upper-cased UTF-16 units, so that "?" can step over one character.
std::u16string CaseFolded(std::string_view utf8) { return UpperUnits(Utf8ToUtf16Replacing(utf8)); }

// 2 only for a complete surrogate pair; a lone lead or trail unit counts as one, so "?" never
// splits a pair. `at` must be below the size.
size_t CharacterLength(std::u16string_view text, size_t at) {
  return U16_IS_LEAD(text[at]) && at + 1 < text.size() && U16_IS_TRAIL(text[at + 1]) ? 2 : 1;
}

// Wildcard matching with one back-track point: the last "*" seen and the name position it
// was tried at; on a mismatch that "*" takes one more character.
bool MatchesFolded(std::u16string_view name, std::u16string_view mask) {
  // Example: name "AB.TXT", mask "*.TXT": the "*" is recorded at name position 0, "." fails
  // against "A" and "B", the "*" takes one more character each time, and from position 2 the rest
  // matches.
  size_t n = 0, m = 0;
  size_t starMask = std::u16string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == u'*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && (mask[m] == u'?' || mask[m] == name[n])) {
      // "?" consumes a whole character, a literal one unit.
      n += mask[m] == u'?' ? CharacterLength(name, n) : 1;
      ++m;
    } else if (starMask != std::u16string_view::npos) {
      // The mask goes back to just after the "*", and the "*" swallows one more character of the
      // name.
      m = starMask + 1;
      starName += CharacterLength(name, starName);
      n = starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == u'*') ++m;
  return m == mask.size();
}

}  // namespace

// Both sides are upper-cased, so "Readme.TXT" matches "*.txt".
bool MatchesMask(std::string_view name, std::string_view mask) { return MatchesFolded(CaseFolded(name), CaseFolded(mask)); }

std::vector<std::string> ListFiles(const std::string& folder, std::string_view mask) {
  std::vector<std::string> names;
  // A missing or unreadable folder gives an empty list, not an error; closedir runs on every
  // return.
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (directory == nullptr) return names;
  // The prefix avoids a doubled slash when the folder already ends in one.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::u16string foldedMask = CaseFolded(mask);
  while (const dirent* entry = ::readdir(directory.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesFolded(CaseFolded(name), foldedMask)) continue;
    // d_type can be DT_UNKNOWN or DT_LNK on some file systems; then stat decides, following links.
    const bool surelyRegular = entry->d_type == DT_REG;
    if (surelyRegular || IsRegularFile(prefix + name)) names.push_back(name);
  }
  return names;
}

bool FileExists(const std::string& path) {
  struct stat info;
  // True for anything that exists and is not a folder, pipes and devices included.
  return StatFollowingLinks(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const std::string& path) {
  struct stat info;
  return StatFollowingLinks(path, info) && S_ISDIR(info.st_mode);
}

PathKind PathKindOf(const std::string& path) {
  struct stat info;
  if (!StatFollowingLinks(path, info)) return PathKind::Missing;
  if (S_ISREG(info.st_mode)) return PathKind::RegularFile;
  return S_ISDIR(info.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool CreateDirectoryOneLevel(const std::string& path) {
  ::mkdir(path.c_str(), 0777);
  return DirectoryExists(path);
}

bool CreateDirectories(const std::string& path) {
  // The search starts at 1 so that a leading slash gives no empty path; "/a/b/c" creates "/a",
  // "/a/b", then "/a/b/c", and only the last step is checked.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    CreateDirectoryOneLevel(path.substr(0, slash));
  }
  return CreateDirectoryOneLevel(path);
}

bool ReadFileInBlocks(const std::string& path, size_t blockBytes,
                      const std::function<bool(std::string_view block, bool last)>& onBlock) {
  // Non-blocking so that a pipe in place of a file cannot hang the open; it is refused below.
  OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK), path);
  struct stat info;
  // fstat checks the file that was actually opened, not whatever the path names by now.
  if (::fstat(file.Descriptor(), &info) != 0) ThrowFileError("Cannot read", path, errno);
  // A folder is reported as EISDIR, any other non-regular file as EINVAL.
  if (!S_ISREG(info.st_mode)) ThrowFileError("Cannot read", path, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  std::unique_ptr<char[]> buffer(new char[blockBytes]);
  while (true) {
    // A block is filled whole unless the file ends in it.
    size_t filled = 0;
    while (filled < blockBytes) {
      const ssize_t count = ::read(file.Descriptor(), buffer.get() + filled, blockBytes - filled);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) ThrowFileError("Cannot read", path, errno);
      // The last block may be empty when the size is a multiple of blockBytes; onBlock's answer
      // for it is the result.
      if (count == 0) return onBlock(std::string_view(buffer.get(), filled), true);
      filled += static_cast<size_t>(count);
    }
    // false from onBlock stops reading and becomes the result.
    if (!onBlock(std::string_view(buffer.get(), filled), false)) return false;
  }
}

std::string ReadWholeFile(const std::string& path) {
  std::string content;
  // Small blocks: no allocation but the content itself grows to the size of a large file.
  ReadFileInBlocks(path, 32768, [&content](std::string_view block, bool) {
    content += block;
    return true;
  });
  return content;
}

uint64_t FileSize(const std::string& path) {
  struct stat info;
  // stat follows links, so this is the size of a link's target.
  if (!StatFollowingLinks(path, info)) ThrowFileError("Cannot read the size of", path, errno);
  return static_cast<uint64_t>(info.st_size);
}

// prepare sees the temporary before the content is written; Sync comes before rename so that the
// new name never shows unflushed content, and on any failure the temporary is removed and the old
// file stays.
void WriteFileAtomically(const std::string& path, std::string_view bytes, const std::function<void(int descriptor)>& prepare) {
  std::string temporaryPath;
  OpenFile file(CreateTemporaryBeside(path, temporaryPath), path);
  try {
    if (prepare) prepare(file.Descriptor());
    file.WriteAll(bytes);
    file.Sync();
    file.Close();
    if (::rename(temporaryPath.c_str(), path.c_str()) != 0) ThrowFileError("Cannot replace", path, errno);
  } catch (...) {
    ::unlink(temporaryPath.c_str());
    throw;
  }
}

void AppendToFile(const std::string& path, std::string_view bytes) {
  // O_APPEND puts every write at the current end; a new file gets mode 0666 less the umask.
  OpenFile file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666), path);
  file.WriteAll(bytes);
  file.Close();
}

std::string FolderOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  // The trailing slash is kept: "a/b.txt" gives "a/", "/x" gives "/", and a name without a slash
  // gives an empty string.
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash + 1));
}

std::string FittingFileName(std::string_view name, std::string_view suffix) {
  if (name.size() + suffix.size() <= MaxFileNameBytes) return std::string(name) + std::string(suffix);
  const std::string digest = FileNameDigest(name);
  const size_t tail = suffix.size() + digest.size();
  // Room is kept for the digest and the suffix, and the cut then steps back off UTF-8 continuation
  // bytes so that no character is split; the digest of the whole name tells apart long names
  // sharing a prefix.
  size_t cut = MaxFileNameBytes - std::min(tail, MaxFileNameBytes);
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
  return std::string(name.substr(0, cut)) + digest + std::string(suffix);
}

std::string FileNameDigest(std::string_view name) {
  // FNV-1a: a digest that stays the same across runs, versions and machines.
  uint64_t digest = 0xcbf29ce484222325u;
  for (char byte : name) digest = (digest ^ static_cast<unsigned char>(byte)) * 0x100000001b3u;
  // 18 bytes: "~", sixteen hex digits and the terminator.
  char digestText[18];
  std::snprintf(digestText, sizeof digestText, "~%016llx", static_cast<unsigned long long>(digest));
  return digestText;
}

std::string BaseNameWithoutExtension(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  // Only the last dot counts: "dir/a.b.c" gives "a.b"; with no dot rfind gives npos and the whole
  // name is kept.
  return std::string(name.substr(0, name.rfind('.')));
}

}  // namespace lexovar
