// Replaces many files at once, each of them atomically, with one flush to disk for all.
#include "platform/atomic_file_batch.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/open_file.h"

namespace lexovar {

namespace {

// A batch of up to this many files flushes each of them: a flush of the whole file system would
// wait for whatever other programs wrote to it as well.
constexpr size_t MostFilesFlushedOneByOne = 8;

// Flushes a written file, or the whole file system of a folder; false with errno set when it
// cannot.
bool Flush(const std::string& path, bool wholeFileSystem) {
  const int flags = wholeFileSystem ? O_RDONLY | O_DIRECTORY | O_CLOEXEC : O_RDONLY | O_CLOEXEC;
  const int descriptor = ::open(path.empty() ? "." : path.c_str(), flags);
  if (descriptor < 0) return false;
  const bool flushed = (wholeFileSystem ? ::syncfs(descriptor) : ::fsync(descriptor)) == 0;
  const int error = errno;
  ::close(descriptor);
  errno = error;
  return flushed;
}

}  // namespace

AtomicFileBatch::~AtomicFileBatch() {
  for (const Pending& pending : FPending) ::unlink(pending.TemporaryPath.c_str());
}

void AtomicFileBatch::Add(const std::string& path, std::string_view bytes) {
  std::string temporaryPath;
  OpenFile file(CreateTemporaryBeside(path, temporaryPath), path);
  try {
    file.WriteAll(bytes);
    NoteFileSystem(file.Descriptor(), path);
    file.Close();
  } catch (...) {
    ::unlink(temporaryPath.c_str());
    throw;
  }
  FPending.push_back({path, std::move(temporaryPath)});
}

void AtomicFileBatch::NoteFileSystem(int descriptor, const std::string& path) {
  struct stat info;
  if (::fstat(descriptor, &info) != 0) ThrowFileError("Cannot write", path, errno);
  for (const auto& known : FFileSystems) {
    if (known.first == info.st_dev) return;
  }
  FFileSystems.emplace_back(info.st_dev, FolderOf(path));
}

bool AtomicFileBatch::FlushFileSystems(const FailureHandler& onFailure) {
  const bool oneByOne = FPending.size() <= MostFilesFlushedOneByOne;
  const size_t flushes = oneByOne ? FPending.size() : FFileSystems.size();
  for (size_t i = 0; i < flushes; ++i) {
    if (oneByOne ? Flush(FPending[i].TemporaryPath, false) : Flush(FFileSystems[i].second, true)) continue;
    const int error = errno;
    // Nothing was renamed yet: every file keeps its old content.
    for (const Pending& pending : FPending) onFailure(pending.Path, std::strerror(error));
    return false;
  }
  return true;
}

void AtomicFileBatch::Commit(const FailureHandler& onFailure, const std::string& journal) {
  // One rename is all or nothing by itself.
  if (FPending.size() < 2) return Commit(onFailure);
  // The journal names the temporaries only once they are on disk: a journal that outlived a
  // power cut must never rename empty files over good ones.
  if (!FlushFileSystems(onFailure)) return;
  std::string renames;
  for (const Pending& pending : FPending) renames.append(pending.TemporaryPath).append(1, '\0').append(pending.Path).append(1, '\0');
  try {
    WriteFileAtomically(journal, renames);
  } catch (const std::exception& error) {
    onFailure(journal, error.what());
  }
  RenameAll(onFailure);
  ::unlink(journal.c_str());
}

void FinishInterruptedCommit(const std::string& journal) {
  if (!FileExists(journal)) return;
  const std::string renames = ReadWholeFile(journal);
  for (size_t at = 0; at < renames.size();) {
    const size_t end = renames.find('\0', at);
    const size_t next = end == std::string::npos ? std::string::npos : renames.find('\0', end + 1);
    if (next == std::string::npos) break;
    const std::string temporary = renames.substr(at, end - at), path = renames.substr(end + 1, next - end - 1);
    ::rename(temporary.c_str(), path.c_str());
    at = next + 1;
  }
  ::unlink(journal.c_str());
}

void AtomicFileBatch::Commit(const FailureHandler& onFailure) {
  if (FlushFileSystems(onFailure)) RenameAll(onFailure);
}

void AtomicFileBatch::RenameAll(const FailureHandler& onFailure) {
  for (const Pending& pending : FPending) {
    if (::rename(pending.TemporaryPath.c_str(), pending.Path.c_str()) == 0) continue;
    onFailure(pending.Path, std::string("Cannot replace: ") + std::strerror(errno));
    ::unlink(pending.TemporaryPath.c_str());
  }
  FPending.clear();
}

}  // namespace lexovar
