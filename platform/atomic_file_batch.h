// Replaces many files at once, each of them atomically, with one flush to disk for all: every
// file is first written to a temporary beside it, then the file systems are flushed once, then
// each temporary is renamed over its file. A crash at any point leaves every file old or new.
// Flushing each file on its own costs milliseconds per file, which a save of thousands of
// accounts on the user-interface thread cannot afford; a batch of a few files flushes each of
// them, so that a small save does not wait for all that others wrote to the file system.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace lexovar {

class AtomicFileBatch {
 public:
  using FailureHandler = std::function<void(const std::string& path, const std::string& message)>;

  AtomicFileBatch() = default;
  // Removes the temporaries that were not committed.
  ~AtomicFileBatch();
  AtomicFileBatch(const AtomicFileBatch&) = delete;
  AtomicFileBatch& operator=(const AtomicFileBatch&) = delete;

  // Writes the new content of `path` to its temporary; throws std::runtime_error naming the path
  // (and leaves no temporary behind) when it cannot.
  void Add(const std::string& path, std::string_view bytes);
  // Flushes the written temporaries to disk and renames each over its file; a file that cannot
  // be replaced keeps its old content and is passed to onFailure.
  void Commit(const FailureHandler& onFailure);
  // The same, all or nothing also for a program killed while renaming: the renames are first
  // listed in `journal`, which is removed when they are done; a program killed before that
  // leaves the list for FinishInterruptedCommit. Only for a batch whose readers hold a lock that
  // its writer holds while committing.
  void Commit(const FailureHandler& onFailure, const std::string& journal);

 private:
  struct Pending {
    std::string Path;
    std::string TemporaryPath;
  };
  std::vector<Pending> FPending;
  // One folder per file system written to: what the single flush is asked for.
  std::vector<std::pair<dev_t, std::string>> FFileSystems;

  void NoteFileSystem(int descriptor, const std::string& path);
  bool FlushFileSystems(const FailureHandler& onFailure);
  // Renames each flushed temporary over its file and forgets them all.
  void RenameAll(const FailureHandler& onFailure);
};

// Does the renames that a program killed while committing left listed in `journal`, and removes
// it; nothing when there is no journal.
void FinishInterruptedCommit(const std::string& journal);

}  // namespace lexovar
