// The word store on disk: FFolder + "base/" + protocol name + "/" + account key + ".dat", one
// file per account, UTF-16LE with FF FE, one "word=count" line per word, each ending with CR LF.
// File names are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_lock.h"
#include "plugin/store/word_store.h"

namespace lexovar {

// Reads every store file of every protocol folder into ProtocolStores, each file replacing the
// account of its name. A missing base folder is reported ("Base directory does not exists.")
// and created. Files in UTF-8 or UTF-16BE with their marks, or in the ANSI code page, load too.
// The import ledger beside them (counted_ledger.h) is loaded too.
// A line without a valid count is skipped with an error-log line naming file and line (the
// first 20 of a file, then one line for the rest); a file that cannot be read is logged and
// leaves no account behind. Never throws for bad input.
void LoadStores(const std::string& pluginFolder);
// Writes every account changed since it was loaded or last saved, and the import ledger when it
// changed, each file replaced atomically; nothing changed, nothing is written. A folder or file
// that cannot be written is logged, stays changed for the next save, and the save goes on with
// the next one.
void SaveStores(const std::string& pluginFolder);

// A record kept beside the stores and written in the same save (the timeline). Before any file
// of a save is replaced it is told which account files the save writes, with a digest of each
// file's bytes; after, which of them are in place. Between the two a crash may leave any of the
// files old or new: the digest tells which.
struct TSavedAccountFile {
  uint8_t Protocol;
  std::u16string_view Key;
  uint64_t Digest;
  bool Written;
};
class TStoreSaveCompanion {
 public:
  virtual ~TStoreSaveCompanion() = default;
  virtual void BeforeReplace(const std::vector<TSavedAccountFile>& files) = 0;
  virtual void AfterReplace(const std::vector<TSavedAccountFile>& files) = 0;
};
// Null for none. The companion's errors are its own: it must not throw.
void SetStoreSaveCompanion(TStoreSaveCompanion* companion);
TStoreSaveCompanion* StoreSaveCompanion();
// The digest the companion is given for a store file's bytes.
uint64_t StoreFileDigest(std::string_view bytes);
// Reads again the store files and the import ledger that another program wrote since this one
// read or wrote them (accounts new to this program too), with this program's unsaved changes
// done again on what it reads. True when anything was read. Never throws for bad input.
bool ReloadStoresWrittenByOthers(const std::string& pluginFolder);

// The profile's lock on the base folder: held while the stores (and the timeline beside them)
// are read or written, so that no other program writes between this one's reading again and
// writing. Taking it finishes the renames of a save that a killed program left. Nothing (logged)
// on a file system without locks: the caller then goes on alone.
std::optional<TFileLock> LockProfile(const std::string& base);
// pluginFolder + "base/".
std::string BaseFolder(const std::string& pluginFolder);
// The base folder + the protocol's name + "/".
std::string ProtocolFolder(const std::string& pluginFolder, uint8_t protocol);
// The account's file name inside its protocol folder: never holds "/" or a zero byte and always
// ends with ".dat", so no key can name a place outside that folder; it fits the bytes a file
// name may hold.
std::string StoreFileName(std::u16string_view accountKey);

// The bytes of a store file holding the table.
std::string StoreFileBytes(const WordTable& words);
// Reads a store file's bytes into an empty table, as the load reads a file; `fileName` names the
// file in the log lines of skipped lines.
void ReadStoreBytes(std::string_view bytes, WordTable& words, std::string_view fileName);

}  // namespace lexovar
