// The timeline on disk: base/timeline.sqlite3 (SQLite, WAL) beside the store files. It holds per
// account, word and day the count, and per account the messages by hour of the week.
//
// It is written in the same save as the store files and agrees with them after a crash at any
// moment. A save goes in three steps:
//   1. one transaction stages what each saved account gained or lost since the last save, with a
//      digest of the bytes of the account's new store file;
//   2. the store files are replaced;
//   3. one transaction merges the staged changes of the accounts whose files were replaced.
// A save found staged at the start was cut short between 1 and 3: an account's staged changes
// are merged when its store file holds the staged digest (the file was replaced), else dropped.
// The store files stay the truth of counts: what they hold beyond the timeline was counted before
// it (or while it could not be written) and is "undated".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/store/store_files.h"
#include "plugin/timeline/packed_days.h"
#include "plugin/timeline/pending_timeline.h"

struct sqlite3;

namespace lexovar {

class ETimelineError : public std::runtime_error {
 public:
  // `damaged`: the file is not a database or is corrupt, rather than busy or not writable.
  ETimelineError(const std::string& reason, bool damaged) : std::runtime_error(reason), Damaged(damaged) {}
  bool Damaged;
};

inline constexpr std::string_view TimelineFileName = "timeline.sqlite3";

class TTimelineFile {
 public:
  // Opens or creates the file; ETimelineError when it cannot be opened or is not a timeline.
  explicit TTimelineFile(const std::string& path);
  ~TTimelineFile();
  TTimelineFile(const TTimelineFile&) = delete;
  TTimelineFile& operator=(const TTimelineFile&) = delete;

  // The digest of an account's store file as it is on disk, or nothing when it cannot be read.
  using TFileDigest = std::function<std::optional<uint64_t>(uint8_t protocol, std::u16string_view key)>;
  // Finishes a save that was cut short (see above).
  void FinishCutSave(const TFileDigest& fileDigest);
  // Step 1 for the saved accounts' pending changes.
  void Stage(TPendingTimeline& pending, const std::vector<TSavedAccountFile>& files);
  // Step 3: merges the staged changes of the written accounts and drops the rest.
  void Merge(const std::vector<TSavedAccountFile>& files);

  // Every count of the account (of one word when given), in the order of words, then days.
  using TCountRow = std::function<void(std::u16string_view word, int32_t day, int64_t count)>;
  void ForEachCount(uint8_t protocol, std::u16string_view key, const std::optional<std::u16string>& word,
                    const TCountRow& row) const;
  // Of every word of the account: its first and last day and the sum of its dated counts.
  using TWordSpan = std::function<void(std::u16string_view word, int32_t first, int32_t last, int64_t dated)>;
  void ForEachWordSpan(uint8_t protocol, std::u16string_view key, const TWordSpan& span) const;
  // Every account the file knows, in the order of protocol, then key.
  void ForEachAccount(const std::function<void(uint8_t protocol, std::u16string_view key)>& account) const;
  // Messages by hour of the week.
  std::array<int64_t, HoursInWeek> MessagesByHour(uint8_t protocol, std::u16string_view key) const;

 private:
  void Execute(const char* sql) const;
  std::optional<int64_t> FindAccountId(uint8_t protocol, std::u16string_view key) const;
  // Every dated word of the account with its days, in the order of words, then days.
  using TWordDays = std::function<void(std::u16string_view word, const std::vector<TDayCount>& days)>;
  void ForEachWordDays(int64_t account, const TWordDays& word) const;
  // Takes counts kept in the row tables of an earlier version into the packed ones.
  void FoldRowTables();
  // Appends the account's counts (of one word id when given), in the order of word and day.
  void ReadDayCounts(int64_t account, std::optional<int64_t> word, std::vector<TDayChange>& changes) const;
  // Merges the staged accounts for which `apply` is true, in one transaction.
  void MergeStaged(const std::function<bool(int64_t account, uint64_t digest)>& apply);

  std::string FPath;
  sqlite3* FDatabase = nullptr;
};

// The timeline of the plug-in's folder, set up after the stores are loaded: it takes part in
// every save. Its file is opened at the first save that writes (or query): a save cut short,
// this program's or another's, is finished then and at the start of every save, always under the
// profile's lock, so that no program takes another's save in progress for one cut short. A file that cannot be opened is logged and set aside (".damaged") and a new one
// is begun; when that too fails, saves go on without dates.
void OpenTimeline(const std::string& pluginFolder);
void CloseTimeline();
// The file, opened when it exists; null when there is none (every count is then undated).
const TTimelineFile* OpenedTimeline();
// The same for a command that reads it, which must not take a file it cannot open for no file:
// throws ETimelineError naming the file and why when it is there but cannot be opened (a
// read-only profile, another program holding it too long).
const TTimelineFile* ReadableTimeline();

}  // namespace lexovar
