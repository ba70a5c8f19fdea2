// What has been counted, so that no import counts a message twice: one text value per key (a
// Telegram chat's last message id, a WhatsApp chat's last message time, the user chosen for an export
// and for its kind, how much of a history file or text history was counted, when live counting of an
// account began). It lives in base/counted.txt beside the store files and is saved with them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lexovar {

class AtomicFileBatch;

// A local date and time as one number that orders as time does: YYYYMMDDhhmmss.
using TLocalStamp = int64_t;
// Nothing when a field is out of its range (a year before 1900 included).
std::optional<TLocalStamp> LocalStamp(int year, int month, int day, int hour, int minute, int second);

class TCountedLedger {
 public:
  std::optional<std::string_view> Find(std::string_view key) const;
  // Tabs and line breaks in either text become spaces: the file holds one "key TAB value" a line.
  void Set(std::string_view key, std::string_view value);
  void Erase(std::string_view key);
  void Clear();
  bool Empty() const { return FValues.empty(); }
  std::string Bytes() const;
  const std::map<std::string, std::string, std::less<>>& Values() const { return FValues; }
  // Replaces the values by those of the file's bytes; returns the number of damaged lines.
  size_t ReadBytes(std::string_view bytes);

  // Notes now (local time) as the start of live counting of the account, unless a start is
  // already noted. Cheap when called again for the same account, as it is for every message.
  void NoteLiveCounting(uint8_t protocol, std::u16string_view accountKey);
  // When live counting of the account began; nothing for an account never counted live since
  // the ledger has kept it, and for a damaged value.
  std::optional<TLocalStamp> LiveCountingStart(uint8_t protocol, std::u16string_view accountKey) const;

  // Called just before the ledger is put into a save: an import that is counting a chat writes
  // what it has counted of it, so that the counts saved and the ledger never disagree (a save
  // between two messages, then a kill, must not count them again). Empty: nothing to call.
  void SetBeforeSave(std::function<void()> beforeSave) { FBeforeSave = std::move(beforeSave); }
  void BeforeSave() const {
    if (FBeforeSave) FBeforeSave();
  }
  // While an import runs: the value each key held before the import's first Set or Erase of it
  // (nothing: absent), so that the import can be taken back. Live counting's notes and a save's
  // merge of another program's values are not the import's and are not noted. Null: none noted.
  using TEarlierValues = std::map<std::string, std::optional<std::string>, std::less<>>;
  void NoteEarlierValuesIn(TEarlierValues* earlier) { FEarlierValues = earlier; }

  // Moves on with every change of a value, so that a save writes the ledger only when it changed.
  uint64_t Version() const { return FVersion; }
  bool ChangedSinceSaved() const { return FVersion != FSavedVersion; }
  // Keys of imports (not the start of live counting) set or erased since it was read or written:
  // they say what the counts hold, so they are saved with the counts or not at all.
  bool ImportKeysChangedSinceSaved() const;
  void NoteSaved(uint64_t version);
  // The file was written by another program since this ledger read or wrote it: its `bytes`
  // become the values, and what this ledger set or erased since is done again on them.
  void RebaseOn(std::string_view bytes);

 private:
  std::map<std::string, std::string, std::less<>> FValues;
  uint64_t FVersion = 0;
  uint64_t FSavedVersion = 0;
  // The values set (or erased: none) since the ledger was read or written.
  std::map<std::string, std::optional<std::string>, std::less<>> FChanged;
  // The last few accounts noted, known to have their start: a user writes in a few chats at once.
  struct TNotedAccount {
    uint8_t Protocol = 0;
    std::u16string Key;
  };
  std::array<TNotedAccount, 4> FNotedAccounts;
  size_t FNextNoted = 0;
  std::function<void()> FBeforeSave;
  TEarlierValues* FEarlierValues = nullptr;

  void NoteEarlierValue(const std::string& key);
  void Store(std::string_view key, std::string_view value);
  void Remove(std::string_view key);
};

// What the last import added, so that it can be taken back once: the words it counted in each
// account, and the ledger's values it changed as they were before. Kept in base/last-import.txt,
// written in the same save as the counts it describes. An import's words are kept beside it, in
// a words file the import appends to as it counts (see TImportWordsFile): the record names the
// file and how many of its bytes the saved counts hold, so that memory does not grow with the
// export. Records written before that hold the words themselves, and still read.
struct TLastImport {
  struct TAddedWord {
    std::u16string Word;
    int32_t Count = 0;
    // The dated part of the count: (day number, count) by day, for the timeline.
    std::vector<std::pair<int32_t, int64_t>> Days;
  };
  struct TAccountWords {
    uint8_t Protocol = 0;
    std::u16string Account;  // as stored (file name characters stripped)
    std::vector<TAddedWord> Added;
    std::vector<std::pair<int32_t, int64_t>> MessagesByHour;  // (hour of the week, messages) of dated messages
  };
  std::string Source;  // the folder or file imported
  std::vector<TAccountWords> Accounts;
  std::vector<std::pair<std::string, std::optional<std::string>>> LedgerBefore;  // nothing: the key was absent
  // The words file (its path; the record names it in its folder) and the bytes of it that hold
  // the words: what was appended after the save is not the record's.
  std::string WordsPath;
  uint64_t WordsBytes = 0;
  // Not all of its words reached the words file: no save may write the record (nor the counts).
  bool WordsUnwritten = false;

  bool Empty() const { return Accounts.empty() && LedgerBefore.empty() && WordsPath.empty(); }
  bool Unsaved = false;  // changed since it was read or put into a save
  std::string Bytes() const;
  // False (and empty) for bytes that are not such a record. A record written before words had
  // days reads as one whose words are all undated. `folder`: the record's, where its words file is.
  bool ReadBytes(std::string_view bytes, const std::string& folder = {});
  // Reads the words file into Accounts, as one account per line of it with `_total` first, each
  // word once; false (Accounts untouched) when the file is missing, short or damaged.
  bool ReadWords();

 private:
  bool ReadLine(std::string_view line, const std::string& folder);
};

// The words file of an import: created in the profile's base folder at the first words it is
// given, under a name no other import uses. Each hand-over appends, in the record's line form,
// its accounts (with their dated messages by hour) and their words, each with its count and
// dated part; an account or a word may come again in a later hand-over, and reading adds them up.
class TImportWordsFile {
 public:
  explicit TImportWordsFile(std::string baseFolder) : FBaseFolder(std::move(baseFolder)) {}
  ~TImportWordsFile();
  TImportWordsFile(const TImportWordsFile&) = delete;
  TImportWordsFile& operator=(const TImportWordsFile&) = delete;

  void Account(uint8_t protocol, std::u16string_view key, const std::array<int64_t, 7 * 24>& messagesByHour);
  // `days`: the dated part, ascending; `count` is at least their sum.
  void Word(std::u16string_view word, int64_t count, std::span<const std::pair<int32_t, int64_t>> days);
  // Writes what is buffered to the file and flushes it to disk, before a save writes the record
  // that names it. False (and logged once) when it cannot: what is buffered is kept for the next flush.
  bool Flush();
  bool HasWords() const { return FHasWords; }
  const std::string& Path() const { return FPath; }
  // Written to the file so far.
  uint64_t Bytes() const { return FWritten; }

 private:
  void Open();
  // Writes what is buffered to the file (to the system, not yet to disk).
  bool Write();

  std::string FBaseFolder;
  std::string FPath;
  int FDescriptor = -1;
  std::string FBuffer;
  uint64_t FWritten = 0;
  bool FHasWords = false;
  bool FFailed = false;
};

// Words files that no record names any more (taken back, or replaced by a later import's): removed
// once a save has written the record that left them, so that a kill before it keeps them.
void NoteImportWordsFileLeft(const std::string& path);
void RemoveImportWordsFilesLeft();
// Removes the words files in the base folder that neither the record on disk nor this program's
// names: imports killed before their first save. Only while holding the profile's import claim,
// so that no other program's import is writing one.
void RemoveStrayImportWordsFiles(const std::string& pluginFolder);

// The process-wide ledger, loaded and saved with the stores.
TCountedLedger& CountedLedger();
TLastImport& LastImport();
std::string CountedLedgerPath(const std::string& pluginFolder);
std::string LastImportPath(const std::string& pluginFolder);
// Reads the ledger file (a missing one is an empty ledger). A damaged file is copied aside as
// "counted.txt.damaged" and logged; its sound lines are kept. The last import's record is read
// too (a damaged one is logged and nothing can be taken back). Never throws.
void LoadCountedLedger(const std::string& pluginFolder);
// What AddCountedLedger put into a save batch.
struct TLedgerFilesAdded {
  std::optional<uint64_t> LedgerVersion;  // the ledger's version, saved once the batch is written
  bool LastImport = false;                 // the last import's record is in the batch (or needs no file)
  bool Failed = false;                     // one of them could not be written (logged)
};
// Puts the ledger into the store's save batch when it changed since it was loaded or saved, so
// that counts and ledger change together. The last import's record goes in too when it changed.
TLedgerFilesAdded AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch);

}  // namespace lexovar
