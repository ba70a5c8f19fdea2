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
// written in the same save as the counts it describes.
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

  bool Empty() const { return Accounts.empty() && LedgerBefore.empty(); }
  bool Unsaved = false;  // changed since it was read or put into a save
  std::string Bytes() const;
  // False (and empty) for bytes that are not such a record. A record written before words had
  // days reads as one whose words are all undated.
  bool ReadBytes(std::string_view bytes);

 private:
  bool ReadLine(std::string_view line);
};

// The process-wide ledger, loaded and saved with the stores.
TCountedLedger& CountedLedger();
TLastImport& LastImport();
std::string CountedLedgerPath(const std::string& pluginFolder);
std::string LastImportPath(const std::string& pluginFolder);
// Reads the ledger file (a missing one is an empty ledger). A damaged file is copied aside as
// "counted.txt.damaged" and logged; its sound lines are kept. The last import's record is read
// too (a damaged one is logged and nothing can be taken back). Never throws.
void LoadCountedLedger(const std::string& pluginFolder);
// Puts the ledger into the store's save batch when it changed since it was loaded or saved, so
// that counts and ledger change together; the version put in, or nothing. The last import's
// record goes in too when it changed.
std::optional<uint64_t> AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch);

}  // namespace lexovar
