// The timeline on disk: SQLite, WAL, one transaction per save step.
#include "plugin/timeline/timeline_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/protocols.h"
#include "plugin/timeline/packed_days.h"

namespace lexovar {

namespace {

constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, protocol INTEGER NOT NULL, key BLOB NOT NULL, UNIQUE(protocol, key));
CREATE TABLE IF NOT EXISTS words(id INTEGER PRIMARY KEY, word BLOB NOT NULL UNIQUE);
-- An account's counts of a word on the days of one span (the day number divided by 256), packed:
-- for each day with a count, ascending, its place in the span (one byte) and its count (LEB128).
-- A row per day would cost an import a B-tree insert per word written.
CREATE TABLE IF NOT EXISTS day_counts(account INTEGER NOT NULL, word INTEGER NOT NULL, span INTEGER NOT NULL, days BLOB NOT NULL,
  PRIMARY KEY(account, word, span)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS hours(account INTEGER NOT NULL, hour INTEGER NOT NULL, messages INTEGER NOT NULL,
  PRIMARY KEY(account, hour)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS staged_accounts(account INTEGER PRIMARY KEY, digest INTEGER NOT NULL, cleared INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS staged_removals(account INTEGER NOT NULL, word BLOB NOT NULL);
DROP TABLE IF EXISTS staged_counts;
-- A stage's count changes of an account, packed in parts of about a megabyte: (word id, day,
-- change), delta-coded (packed_days.h); large rows, so a table with row ids.
CREATE TABLE IF NOT EXISTS staged_changes(account INTEGER NOT NULL, part INTEGER NOT NULL, changes BLOB NOT NULL,
  PRIMARY KEY(account, part));
CREATE TABLE IF NOT EXISTS staged_hours(account INTEGER NOT NULL, hour INTEGER NOT NULL, messages INTEGER NOT NULL);
-- A stage's messages by hour of an account, one row: changes packed as above, of word 0 on the
-- day that is the hour. (An earlier version staged a row per hour, in staged_hours.)
CREATE TABLE IF NOT EXISTS staged_hour_counts(account INTEGER PRIMARY KEY, hours BLOB NOT NULL);
-- The merge takes the staged rows account by account.
CREATE INDEX IF NOT EXISTS staged_removals_by_account ON staged_removals(account);
CREATE INDEX IF NOT EXISTS staged_hours_by_account ON staged_hours(account);
)";

constexpr const char* ClearStaged =
    "DELETE FROM staged_accounts; DELETE FROM staged_removals; DELETE FROM staged_changes; DELETE FROM staged_hours; "
    "DELETE FROM staged_hour_counts;";

[[noreturn]] void Fail(sqlite3* database, const std::string& reason);

// Words and keys are kept as their UTF-16 units, so that every text the store can hold comes
// back exactly (a lone surrogate included).
std::u16string UnitsOf(sqlite3_stmt* statement, int column) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, column));
  std::u16string units(static_cast<size_t>(sqlite3_column_bytes(statement, column)) / sizeof(char16_t), u'\0');
  if (!units.empty()) std::memcpy(units.data(), bytes, units.size() * sizeof(char16_t));
  return units;
}

class TStatement {
 public:
  TStatement(sqlite3* database, const char* sql) : FDatabase(database) {
    if (sqlite3_prepare_v2(database, sql, -1, &FStatement, nullptr) != SQLITE_OK) Fail();
  }
  ~TStatement() { sqlite3_finalize(FStatement); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;

  TStatement& Bind(int index, int64_t value) {
    Check(sqlite3_bind_int64(FStatement, index, value));
    return *this;
  }
  TStatement& Bind(int index, std::u16string_view units) {
    // An empty blob is still a blob, not null.
    static const char16_t none = 0;
    Check(sqlite3_bind_blob64(FStatement, index, units.empty() ? &none : units.data(), units.size() * sizeof(char16_t),
                              SQLITE_TRANSIENT));
    return *this;
  }
  TStatement& Bind(int index, std::string_view bytes) {
    Check(sqlite3_bind_blob64(FStatement, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(FStatement);
    if (result == SQLITE_ROW) return true;
    if (result != SQLITE_DONE) Fail();
    return false;
  }
  // Runs the statement to its end and makes it ready to run again.
  void Run() {
    while (Step()) {
    }
    Reset();
  }
  void Reset() {
    sqlite3_reset(FStatement);
    sqlite3_clear_bindings(FStatement);
  }
  int64_t Integer(int column) const { return sqlite3_column_int64(FStatement, column); }
  std::u16string Units(int column) const { return UnitsOf(FStatement, column); }
  // Valid until the next step.
  std::string_view Bytes(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(FStatement, column));
    return bytes != nullptr ? std::string_view(bytes, static_cast<size_t>(sqlite3_column_bytes(FStatement, column))) : std::string_view();
  }
  // The same into a string whose room is used again.
  void UnitsInto(int column, std::u16string& units) const {
    const auto* bytes = static_cast<const char16_t*>(sqlite3_column_blob(FStatement, column));
    const auto length = static_cast<size_t>(sqlite3_column_bytes(FStatement, column)) / sizeof(char16_t);
    if (length == 0) units.clear();
    else units.assign(bytes, length);
  }

 private:
  void Check(int result) const {
    if (result != SQLITE_OK) Fail();
  }
  [[noreturn]] void Fail() const { lexovar::Fail(FDatabase, sqlite3_errmsg(FDatabase)); }

  sqlite3* FDatabase;
  sqlite3_stmt* FStatement = nullptr;
};

// Rolls back a transaction that an exception leaves open.
class TTransaction {
 public:
  explicit TTransaction(sqlite3* database) : FDatabase(database) {
    if (sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) Fail(database, sqlite3_errmsg(database));
  }
  ~TTransaction() {
    if (!FCommitted) sqlite3_exec(FDatabase, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  void Commit() {
    if (sqlite3_exec(FDatabase, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Fail(FDatabase, sqlite3_errmsg(FDatabase));
    FCommitted = true;
  }

 private:
  sqlite3* FDatabase;
  bool FCommitted = false;
};

[[noreturn]] void Fail(sqlite3* database, const std::string& reason) {
  const int code = sqlite3_errcode(database);
  throw ETimelineError(reason, code == SQLITE_CORRUPT || code == SQLITE_NOTADB);
}

bool IsTotal(uint8_t protocol, std::u16string_view key) { return protocol == 0 && key == TotalAccount; }

// The ids in the file of the words a stage names, added to the word table when new; each word
// is looked up once a stage, then known by its number in the process's word pool.
class TWordIds {
 public:
  explicit TWordIds(sqlite3* database)
      : FDatabase(database), FFind(database, "SELECT id FROM words WHERE word = ?1"), FAdd(database, "INSERT INTO words(word) VALUES(?1)"),
        FByPoolId(PendingWords().Size(), 0) {}
  int64_t Id(uint32_t poolId) {
    int64_t& id = FByPoolId[poolId];
    if (id != 0) return id;
    const std::u16string_view word = PendingWords().Word(poolId);
    const bool found = FFind.Bind(1, word).Step();
    id = found ? FFind.Integer(0) : 0;
    FFind.Reset();
    if (!found) {
      FAdd.Bind(1, word).Run();
      id = sqlite3_last_insert_rowid(FDatabase);
    }
    return id;
  }

 private:
  sqlite3* FDatabase;
  TStatement FFind, FAdd;
  std::vector<int64_t> FByPoolId;  // 0: not looked up yet
};

// Adds changes to accounts' packed day counts, a row (word and span) at a time.
class TDayCountsWriter {
 public:
  explicit TDayCountsWriter(sqlite3* database)
      : FAny(database, "SELECT 1 FROM day_counts WHERE account = ?1 LIMIT 1"),
        FFind(database, "SELECT days FROM day_counts WHERE account = ?1 AND word = ?2 AND span = ?3"),
        FPut(database, "INSERT OR REPLACE INTO day_counts(account, word, span, days) VALUES(?1, ?2, ?3, ?4)"),
        FDrop(database, "DELETE FROM day_counts WHERE account = ?1 AND word = ?2 AND span = ?3") {}

  bool HasCounts(int64_t account) {
    const bool any = FAny.Bind(1, account).Step();
    FAny.Reset();
    return any;
  }

  // `changes` in the order of word and day; a day left at zero or less is dropped. With
  // `newRows` the account holds none of the changes' rows yet: none is read.
  void Add(int64_t account, std::span<const TDayChange> changes, bool newRows) {
    for (size_t start = 0, end = 0; start < changes.size(); start = end) {
      for (end = start + 1; end < changes.size() && SameWordAndSpan(changes[start], changes[end]);) ++end;
      const int64_t word = changes[start].Word, span = SpanOf(changes[start].Day);
      FDays.clear();
      if (!newRows) {
        if (FFind.Bind(1, account).Bind(2, word).Bind(3, span).Step()) UnpackOrDrop(FFind.Bytes(0), span);
        FFind.Reset();
      }
      AddChangesToDays(FDays, changes.subspan(start, end - start), FSum);
      if (FSum.empty()) {
        if (!newRows) FDrop.Bind(1, account).Bind(2, word).Bind(3, span).Run();
        continue;
      }
      PackSpanDays(FSum, FPacked);
      FPut.Bind(1, account).Bind(2, word).Bind(3, span).Bind(4, std::string_view(FPacked)).Run();
    }
  }

 private:
  // A damaged row costs its own dates, which are undated from then on, not the save: a merge
  // that failed on it would leave the file to be set aside, every other date with it.
  void UnpackOrDrop(std::string_view packed, int64_t span) {
    try {
      UnpackSpanDays(packed, span, FDays);
    } catch (const ETimelineError& error) {
      FDays.clear();
      ReportErrorQuietly(std::string("The timeline dropped a row of counts: ") + error.what());
    }
  }

  TStatement FAny, FFind, FPut, FDrop;
  std::vector<TDayCount> FDays, FSum;
  std::string FPacked;
};

// An account's staged changes, given in the order of word and day, packed in parts of about a
// megabyte, each part ending with a whole row (word and span), numbered on from `part`.
class TChangesStager {
 public:
  TChangesStager(TStatement& insert, int64_t account, int64_t& part) : FInsert(insert), FAccount(account), FPart(part) {}
  void Add(const TDayChange& change) {
    if (FPacked.size() >= (1u << 20) && !SameWordAndSpan(FBefore, change)) WritePart();
    AppendChange(FPacked, change, FPacked.empty() ? nullptr : &FBefore);
    FBefore = change;
  }
  void Finish() {
    if (!FPacked.empty()) WritePart();
  }

 private:
  void WritePart() {
    FInsert.Bind(1, FAccount).Bind(2, FPart++).Bind(3, std::string_view(FPacked)).Run();
    FPacked.clear();
  }

  TStatement& FInsert;
  int64_t FAccount;
  int64_t& FPart;
  std::string FPacked;
  TDayChange FBefore{};
};

// The rows (account, word, day, count) of `rows`, in the order of account, word and day, handed
// on in batches of one account, each ending with a whole word and span, so that memory stays
// bounded for any account.
void ForEachBatch(TStatement& rows, const std::function<void(int64_t account, std::span<const TDayChange> batch, bool first)>& batch) {
  std::vector<TDayChange> changes;
  int64_t account = 0;
  bool first = true;
  const auto handOn = [&] {
    batch(account, changes, first);
    changes.clear();
    first = false;
  };
  while (rows.Step()) {
    const TDayChange change{rows.Integer(1), static_cast<int32_t>(rows.Integer(2)), rows.Integer(3)};
    if (!changes.empty() && rows.Integer(0) != account) {
      handOn();
      first = true;
    } else if (changes.size() >= (1u << 20) && !SameWordAndSpan(changes.back(), change)) {
      handOn();
    }
    account = rows.Integer(0);
    changes.push_back(change);
  }
  if (!changes.empty()) handOn();
}

// A packed row read for the user: a damaged one is an error that names the file, the word and
// the way out that keeps every count.
void UnpackForReader(const std::string& path, std::u16string_view word, std::string_view packed, int64_t span,
                     std::vector<TDayCount>& days) {
  try {
    UnpackSpanDays(packed, span, days);
  } catch (const ETimelineError& error) {
    throw ETimelineError("The timeline \"" + path + "\" is damaged (" + error.what() + ", the word " + Utf16ToUtf8(word) +
                             "). Move the file away to begin a new one: the counts it dated are then undated, the stores keep them.",
                         true);
  }
}

bool TableExists(sqlite3* database, const std::string& name) {
  return TStatement(database, ("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = '" + name + "'").c_str()).Step();
}

}  // namespace

TTimelineFile::TTimelineFile(const std::string& path) : FPath(path) {
  if (sqlite3_open_v2(path.c_str(), &FDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string reason = FDatabase != nullptr ? sqlite3_errmsg(FDatabase) : "out of memory";
    sqlite3_close(FDatabase);
    throw ETimelineError(reason, false);
  }
  try {
    sqlite3_busy_timeout(FDatabase, 10000);
    // FULL: a staged save is on disk before the first store file is replaced.
    Execute("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    Execute(Schema);
    FoldRowTables();
  } catch (...) {
    sqlite3_close(FDatabase);
    throw;
  }
}

TTimelineFile::~TTimelineFile() { sqlite3_close(FDatabase); }

void TTimelineFile::Execute(const char* sql) const {
  char* message = nullptr;
  if (sqlite3_exec(FDatabase, sql, nullptr, nullptr, &message) == SQLITE_OK) return;
  const std::string reason = message != nullptr ? message : sqlite3_errmsg(FDatabase);
  sqlite3_free(message);
  Fail(FDatabase, reason);
}

std::optional<int64_t> TTimelineFile::FindAccountId(uint8_t protocol, std::u16string_view key) const {
  TStatement find(FDatabase, "SELECT id FROM accounts WHERE protocol = ?1 AND key = ?2");
  if (!find.Bind(1, protocol).Bind(2, key).Step()) return std::nullopt;
  return find.Integer(0);
}


void TTimelineFile::FoldRowTables() {
  // A file of an earlier version kept a row per day: its counts, and a save of it cut short,
  // are taken into the packed rows in one transaction. A table it makes again is taken again.
  const bool counts = TableExists(FDatabase, "counts"), staged = TableExists(FDatabase, "staged_word_counts");
  if (!counts && !staged) return;
  TTransaction transaction(FDatabase);
  if (counts) {
    TDayCountsWriter writer(FDatabase);
    TStatement rows(FDatabase, "SELECT account, word, day, count FROM counts ORDER BY account, word, day");
    ForEachBatch(rows, [&](int64_t account, std::span<const TDayChange> batch, bool) { writer.Add(account, batch, false); });
    Execute("DROP TABLE counts");
  }
  if (staged) {
    TStatement insert(FDatabase, "INSERT OR REPLACE INTO staged_changes(account, part, changes) VALUES(?1, ?2, ?3)");
    TStatement rows(FDatabase, "SELECT account, word, day, count FROM staged_word_counts ORDER BY account, word, day");
    int64_t part = 0;
    ForEachBatch(rows, [&](int64_t account, std::span<const TDayChange> batch, bool first) {
      if (first) part = 0;
      TChangesStager stager(insert, account, part);
      for (const TDayChange& change : batch) stager.Add(change);
      stager.Finish();
    });
    Execute("DROP TABLE staged_word_counts");
  }
  transaction.Commit();
}

void TTimelineFile::Stage(TPendingTimeline& pending, const std::vector<TSavedAccountFile>& files) {
  TTransaction transaction(FDatabase);
  // A merge that failed, and could not be finished, leaves its changes undated rather than
  // applied twice.
  Execute(ClearStaged);
  TStatement account(FDatabase, "INSERT INTO staged_accounts(account, digest, cleared) VALUES(?1, ?2, ?3)");
  TStatement removal(FDatabase, "INSERT INTO staged_removals(account, word) VALUES(?1, ?2)");
  TStatement changesPart(FDatabase, "INSERT INTO staged_changes(account, part, changes) VALUES(?1, ?2, ?3)");
  TStatement hours(FDatabase, "INSERT INTO staged_hour_counts(account, hours) VALUES(?1, ?2)");
  std::string packedHours;
  const TPendingDays totalGain = pending.TotalGain();
  TWordIds words(FDatabase);
  TStatement findAccount(FDatabase, "SELECT id FROM accounts WHERE protocol = ?1 AND key = ?2");
  TStatement addAccount(FDatabase, "INSERT INTO accounts(protocol, key) VALUES(?1, ?2)");
  const auto accountId = [&](uint8_t protocol, std::u16string_view key) -> int64_t {
    const bool found = findAccount.Bind(1, protocol).Bind(2, key).Step();
    const int64_t id = found ? findAccount.Integer(0) : 0;
    findAccount.Reset();
    if (found) return id;
    addAccount.Bind(1, protocol).Bind(2, key).Run();
    return sqlite3_last_insert_rowid(FDatabase);
  };
  std::vector<std::pair<int64_t, size_t>> wordOrder;  // file id, place in the pending counts
  for (const TSavedAccountFile& file : files) {
    const auto found = pending.Accounts().find(TAccountOrder::TView(file.Protocol, file.Key));
    const TPendingAccount* pendingChanges = found != pending.Accounts().end() ? &found->second : nullptr;
    const TPendingDays* days = IsTotal(file.Protocol, file.Key) ? &totalGain : pendingChanges != nullptr ? &pendingChanges->Days : nullptr;
    const int64_t id = accountId(file.Protocol, file.Key);
    account.Bind(1, id).Bind(2, static_cast<int64_t>(file.Digest)).Bind(3, pendingChanges != nullptr && pendingChanges->Cleared).Run();
    if (pendingChanges != nullptr)
      for (const std::u16string& word : pendingChanges->RemovedWords) removal.Bind(1, id).Bind(2, word).Run();
    if (days == nullptr) continue;
    // In the order of word and day: words sorted, each word's days are in order already.
    wordOrder.clear();
    const auto& pendingWords = days->Counts.Words();
    for (size_t index = 0; index < pendingWords.size(); ++index) wordOrder.emplace_back(words.Id(pendingWords[index].WordId), index);
    std::sort(wordOrder.begin(), wordOrder.end());
    int64_t part = 0;
    TChangesStager stager(changesPart, id, part);
    for (const auto& [word, index] : wordOrder)
      for (const auto& [day, gained] : pendingWords[index].Days)
        if (gained != 0) stager.Add({word, day, gained});
    stager.Finish();
    packedHours.clear();
    for (int hour = 0, before = -1; hour < HoursInWeek; ++hour) {
      if (days->Messages[hour] == 0) continue;
      const TDayChange previous{0, before, 0};
      AppendChange(packedHours, {0, hour, days->Messages[hour]}, before < 0 ? nullptr : &previous);
      before = hour;
    }
    if (!packedHours.empty()) hours.Bind(1, id).Bind(2, std::string_view(packedHours)).Run();
  }
  transaction.Commit();
}

void TTimelineFile::Merge(const std::vector<TSavedAccountFile>& files) {
  std::map<TAccountOrder::TView, bool, TAccountOrder> written;
  for (const TSavedAccountFile& file : files) written.emplace(TAccountOrder::TView(file.Protocol, file.Key), file.Written);
  TStatement find(FDatabase, "SELECT protocol, key FROM accounts WHERE id = ?1");
  MergeStaged([&](int64_t account, uint64_t) {
    bool applied = false;
    if (find.Bind(1, account).Step()) {
      const std::u16string key = find.Units(1);
      const auto file = written.find(TAccountOrder::TView(static_cast<uint8_t>(find.Integer(0)), key));
      applied = file != written.end() && file->second;
    }
    find.Reset();
    return applied;
  });
}

void TTimelineFile::FinishCutSave(const TFileDigest& fileDigest) {
  // Most saves find nothing staged: no write transaction then.
  if (!TStatement(FDatabase, "SELECT 1 FROM staged_accounts LIMIT 1").Step()) return;
  TStatement find(FDatabase, "SELECT protocol, key FROM accounts WHERE id = ?1");
  MergeStaged([&](int64_t account, uint64_t digest) {
    std::optional<uint64_t> onDisk;
    if (find.Bind(1, account).Step()) onDisk = fileDigest(static_cast<uint8_t>(find.Integer(0)), find.Units(1));
    find.Reset();
    return onDisk && *onDisk == digest;
  });
}

void TTimelineFile::ReadDayCounts(int64_t account, std::optional<int64_t> word, std::vector<TDayChange>& changes) const {
  TStatement rows(FDatabase, word ? "SELECT word, span, days FROM day_counts WHERE account = ?1 AND word = ?2 ORDER BY span"
                                  : "SELECT word, span, days FROM day_counts WHERE account = ?1 ORDER BY word, span");
  rows.Bind(1, account);
  if (word) rows.Bind(2, *word);
  std::vector<TDayCount> days;
  while (rows.Step()) {
    days.clear();
    try {
      UnpackSpanDays(rows.Bytes(2), rows.Integer(1), days);
    } catch (const ETimelineError& error) {
      // What a damaged row held cannot be taken from elsewhere: it stays there undated, as a save
      // that adds to it leaves it, rather than failing the save and costing the whole file.
      ReportErrorQuietly(std::string("The timeline left out a damaged row of counts: ") + error.what());
      continue;
    }
    for (const auto& [day, count] : days) changes.push_back({rows.Integer(0), day, count});
  }
}

void TTimelineFile::MergeStaged(const std::function<bool(int64_t account, uint64_t digest)>& apply) {
  TTransaction transaction(FDatabase);
  const std::optional<int64_t> total = FindAccountId(0, TotalAccount);
  struct TStagedAccount {
    int64_t Id;
    bool Applied;  // its file replaced
    bool Cleared;
  };
  std::vector<TStagedAccount> accounts;
  std::optional<bool> totalApplied;
  {
    TStatement staged(FDatabase, "SELECT account, digest, cleared FROM staged_accounts");
    while (staged.Step()) {
      const int64_t id = staged.Integer(0);
      accounts.push_back({id, apply(id, static_cast<uint64_t>(staged.Integer(1))), staged.Integer(2) != 0});
      if (total && id == *total) totalApplied = accounts.back().Applied;
    }
  }
  TDayCountsWriter counts(FDatabase);
  // Most saves delete nothing: no look for deleted words then.
  const bool anyRemoved = TStatement(FDatabase, "SELECT 1 FROM staged_removals LIMIT 1").Step();
  TStatement removedWords(FDatabase, "SELECT DISTINCT w.id FROM staged_removals r JOIN words w ON w.word = r.word WHERE r.account = ?1 ORDER BY w.id");
  // What was deleted from an account was taken off `_total` in the same save; `_total`'s file
  // decides whether that happened, the account's own rows are then still there to subtract.
  if (total && totalApplied.value_or(false)) {
    TStatement takeOffHours(FDatabase, R"(
      UPDATE hours AS t SET messages = t.messages - a.messages FROM hours AS a
      WHERE a.account = ?1 AND t.account = ?2 AND t.hour = a.hour)");
    std::vector<TDayChange> takenOff;
    for (const auto& [id, applied, wholeAccount] : accounts) {
      if (id == *total) continue;
      takenOff.clear();
      if (wholeAccount) {
        ReadDayCounts(id, std::nullopt, takenOff);
        takeOffHours.Bind(1, id).Bind(2, *total).Run();
      } else if (anyRemoved) {
        for (removedWords.Bind(1, id); removedWords.Step();) ReadDayCounts(id, removedWords.Integer(0), takenOff);
        removedWords.Reset();
      }
      for (TDayChange& change : takenOff) change.Count = -change.Count;
      counts.Add(*total, takenOff, false);
    }
  }
  TStatement clearCounts(FDatabase, "DELETE FROM day_counts WHERE account = ?1");
  TStatement clearHours(FDatabase, "DELETE FROM hours WHERE account = ?1");
  TStatement removeWord(FDatabase, "DELETE FROM day_counts WHERE account = ?1 AND word = ?2");
  TStatement stagedChanges(FDatabase, "SELECT changes FROM staged_changes WHERE account = ?1 ORDER BY part");
  TStatement addHours(FDatabase, R"(
    INSERT INTO hours(account, hour, messages) SELECT account, hour, messages FROM staged_hours WHERE account = ?1 AND true
      ON CONFLICT(account, hour) DO UPDATE SET messages = messages + excluded.messages)");
  // Rows per hour are staged only by an earlier version.
  const bool anyRowHours = TStatement(FDatabase, "SELECT 1 FROM staged_hours LIMIT 1").Step();
  TStatement stagedHours(FDatabase, "SELECT hours FROM staged_hour_counts WHERE account = ?1");
  TStatement addHour(FDatabase, R"(
    INSERT INTO hours(account, hour, messages) VALUES(?1, ?2, ?3)
      ON CONFLICT(account, hour) DO UPDATE SET messages = messages + excluded.messages)");
  // An import taken back takes off its messages, which the timeline may never have held.
  TStatement dropEmptyHours(FDatabase, "DELETE FROM hours WHERE account = ?1 AND messages <= 0");
  std::vector<TDayChange> hourChanges;
  std::vector<TDayChange> changes;
  for (const auto& [id, applied, wholeAccount] : accounts) {
    if (!applied) continue;
    if (wholeAccount) {
      clearCounts.Bind(1, id).Run();
      clearHours.Bind(1, id).Run();
    }
    std::vector<int64_t> removed;
    if (anyRemoved) {
      for (removedWords.Bind(1, id); removedWords.Step();) removed.push_back(removedWords.Integer(0));
      removedWords.Reset();
    }
    for (const int64_t word : removed) removeWord.Bind(1, id).Bind(2, word).Run();
    // The parts hold whole rows each: an account without rows gets them without a read.
    const bool newRows = !counts.HasCounts(id);
    for (stagedChanges.Bind(1, id); stagedChanges.Step();) {
      changes.clear();
      try {
        UnpackChanges(stagedChanges.Bytes(0), changes);
      } catch (const ETimelineError& error) {
        // A part holds whole rows: a damaged one leaves its changes undated, not the file set aside.
        ReportErrorQuietly(std::string("The timeline dropped staged changes: ") + error.what());
        continue;
      }
      counts.Add(id, changes, newRows);
    }
    stagedChanges.Reset();
    if (anyRowHours) addHours.Bind(1, id).Run();
    hourChanges.clear();
    if (stagedHours.Bind(1, id).Step()) {
      try {
        UnpackChanges(stagedHours.Bytes(0), hourChanges);
      } catch (const ETimelineError& error) {
        hourChanges.clear();
        ReportErrorQuietly(std::string("The timeline dropped staged messages by hour: ") + error.what());
      }
    }
    stagedHours.Reset();
    bool anyTakenOff = anyRowHours;
    for (const TDayChange& hour : hourChanges) {
      if (hour.Day < 0 || hour.Day >= HoursInWeek) continue;
      addHour.Bind(1, id).Bind(2, hour.Day).Bind(3, hour.Count).Run();
      anyTakenOff |= hour.Count <= 0;
    }
    if (anyTakenOff) dropEmptyHours.Bind(1, id).Run();
  }
  Execute(ClearStaged);
  transaction.Commit();
}

void TTimelineFile::ForEachCount(uint8_t protocol, std::u16string_view key, const std::optional<std::u16string>& word,
                                 const TCountRow& row) const {
  const auto account = FindAccountId(protocol, key);
  if (!account) return;
  if (word) {
    TStatement rows(FDatabase, R"(SELECT c.span, c.days FROM day_counts c JOIN words w ON w.id = c.word
                                  WHERE c.account = ?1 AND w.word = ?2 ORDER BY c.word, c.span)");
    rows.Bind(1, *account).Bind(2, *word);
    std::vector<TDayCount> days;
    while (rows.Step()) {
      days.clear();
      UnpackForReader(FPath, *word, rows.Bytes(1), rows.Integer(0), days);
      for (const auto& [day, count] : days) row(*word, day, count);
    }
    return;
  }
  ForEachWordDays(*account, [&](std::u16string_view text, const std::vector<TDayCount>& days) {
    for (const auto& [day, count] : days) row(text, day, count);
  });
}

void TTimelineFile::ForEachWordDays(int64_t account, const TWordDays& word) const {
  // The rows come in the order of the table's key, so their word ids ascend: the words are read
  // alongside in id order, each once, rather than looked up row by row. Over a short gap the word
  // cursor steps; over a long one (an account with few words) it seeks.
  constexpr int64_t LongestStep = 32;
  TStatement rows(FDatabase, "SELECT word, span, days FROM day_counts WHERE account = ?1 ORDER BY word, span");
  TStatement words(FDatabase, "SELECT id, word FROM words WHERE id >= ?1 ORDER BY id");
  rows.Bind(1, account);
  int64_t wordId = -1;
  std::u16string text;
  bool known = false;
  std::vector<TDayCount> days;
  // The id the word cursor stands on; none past the last word.
  std::optional<int64_t> cursor;
  auto seek = [&](int64_t id) {
    words.Reset();
    words.Bind(1, id);
    cursor = words.Step() ? std::optional(words.Integer(0)) : std::nullopt;
  };
  auto hand = [&] {
    if (known && !days.empty()) word(text, days);
    days.clear();
  };
  while (rows.Step()) {
    const int64_t id = rows.Integer(0);
    if (id != wordId) {
      hand();
      wordId = id;
      if (!cursor || *cursor > id || id - *cursor > LongestStep) seek(id);
      while (cursor && *cursor < id) cursor = words.Step() ? std::optional(words.Integer(0)) : std::nullopt;
      // A count whose word is missing (a damaged file) is left out, as a join would.
      known = cursor && *cursor == id;
      if (known) words.UnitsInto(1, text);
    }
    if (known) UnpackForReader(FPath, text, rows.Bytes(2), rows.Integer(1), days);
  }
  hand();
}

void TTimelineFile::ForEachWordSpan(uint8_t protocol, std::u16string_view key, const TWordSpan& span) const {
  const auto account = FindAccountId(protocol, key);
  if (!account) return;
  ForEachWordDays(*account, [&](std::u16string_view text, const std::vector<TDayCount>& days) {
    int32_t first = days.front().first, last = days.front().first;
    int64_t dated = 0;
    for (const auto& [day, count] : days) {
      first = std::min(first, day);
      last = std::max(last, day);
      dated += count;
    }
    span(text, first, last, dated);
  });
}

void TTimelineFile::ForEachAccount(const std::function<void(uint8_t protocol, std::u16string_view key)>& account) const {
  TStatement rows(FDatabase, "SELECT protocol, key FROM accounts ORDER BY protocol, key");
  while (rows.Step())
    if (rows.Integer(0) >= 0 && rows.Integer(0) < ProtocolCount) account(static_cast<uint8_t>(rows.Integer(0)), rows.Units(1));
}

std::array<int64_t, HoursInWeek> TTimelineFile::MessagesByHour(uint8_t protocol, std::u16string_view key) const {
  std::array<int64_t, HoursInWeek> messages{};
  const auto account = FindAccountId(protocol, key);
  if (!account) return messages;
  TStatement rows(FDatabase, "SELECT hour, messages FROM hours WHERE account = ?1");
  rows.Bind(1, *account);
  while (rows.Step())
    if (rows.Integer(0) >= 0 && rows.Integer(0) < HoursInWeek) messages[rows.Integer(0)] = rows.Integer(1);
  return messages;
}

}  // namespace lexovar
