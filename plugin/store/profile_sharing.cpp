// Several programs counting into one profile.
#include "plugin/store/profile_sharing.h"

#include <sys/stat.h>

#include <unordered_map>

#include "platform/files.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/store_files.h"

namespace lexovar {

namespace {

// A file is replaced by a rename, so a new write is a new inode with a new time; size and
// nanoseconds make a reused inode number alone no match.
struct TFileStamp {
  bool Exists = false;
  ino_t Inode = 0;
  off_t Size = 0;
  int64_t Seconds = 0;
  int64_t Nanoseconds = 0;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  return {true, info.st_ino, info.st_size, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

std::unordered_map<std::string, TFileStamp>& Notes() {
  static std::unordered_map<std::string, TFileStamp> notes;
  return notes;
}

bool NotesKept = false;

}  // namespace

void NoteFileAsOurs(const std::string& path) { Notes()[path] = StampOf(path); }

bool WrittenByOthers(const std::string& path) {
  if (!NotesKept) return false;
  const auto noted = Notes().find(path);
  return StampOf(path) != (noted == Notes().end() ? TFileStamp{} : noted->second);
}

void StartFileNotes() {
  Notes().clear();
  NotesKept = true;
}

void ForgetFileNotes() {
  Notes().clear();
  NotesKept = false;
}

void RebaseOnStoreFile(WordTable& words, const std::string& path) {
  WordTable read;
  if (FileExists(path)) ReadStoreBytes(ReadWholeFile(path), read, path.substr(path.rfind('/') + 1));
  read.NoteSaved(read.Version());
  words.ForEachChangeSinceSaved([&read](const WordTable::TChange& change) {
    if (change.Removed) read.Remove(change.Word);
    else read.AddCount(change.Word, change.Delta);
  });
  words = std::move(read);
  NoteFileAsOurs(path);
}

void RebaseLedgerOnFile(const std::string& path) {
  CountedLedger().RebaseOn(FileExists(path) ? ReadWholeFile(path) : std::string());
  NoteFileAsOurs(path);
}

}  // namespace lexovar
