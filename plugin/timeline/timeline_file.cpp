// The timeline on disk: SQLite, WAL, one transaction per save step.
#include "plugin/timeline/timeline_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <unordered_map>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr const char* Schema = R"(
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, protocol INTEGER NOT NULL, key BLOB NOT NULL, UNIQUE(protocol, key));
CREATE TABLE IF NOT EXISTS words(id INTEGER PRIMARY KEY, word BLOB NOT NULL UNIQUE);
CREATE TABLE IF NOT EXISTS counts(account INTEGER NOT NULL, word INTEGER NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY(account, word, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS hours(account INTEGER NOT NULL, hour INTEGER NOT NULL, messages INTEGER NOT NULL,
  PRIMARY KEY(account, hour)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS staged_accounts(account INTEGER PRIMARY KEY, digest INTEGER NOT NULL, cleared INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS staged_removals(account INTEGER NOT NULL, word BLOB NOT NULL);
-- Staged counts name their words by id: the stage adds the words it needs (a word without counts is harmless).
DROP TABLE IF EXISTS staged_counts;
CREATE TABLE IF NOT EXISTS staged_word_counts(account INTEGER NOT NULL, word INTEGER NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,
  PRIMARY KEY(account, word, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS staged_hours(account INTEGER NOT NULL, hour INTEGER NOT NULL, messages INTEGER NOT NULL);
-- The merge takes the staged rows account by account.
CREATE INDEX IF NOT EXISTS staged_removals_by_account ON staged_removals(account);
CREATE INDEX IF NOT EXISTS staged_hours_by_account ON staged_hours(account);
)";

[[noreturn]] void Fail(sqlite3* database, const std::string& reason);

struct TWordHash {
  using is_transparent = void;
  size_t operator()(std::u16string_view word) const { return std::hash<std::u16string_view>()(word); }
};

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

// The ids of the words a stage names, added to the word table when new; each word is looked up
// once a stage.
class TWordIds {
 public:
  explicit TWordIds(sqlite3* database)
      : FDatabase(database), FFind(database, "SELECT id FROM words WHERE word = ?1"), FAdd(database, "INSERT INTO words(word) VALUES(?1)") {}
  int64_t Id(std::u16string_view word) {
    const auto known = FIds.find(word);
    if (known != FIds.end()) return known->second;
    const bool found = FFind.Bind(1, word).Step();
    int64_t id = found ? FFind.Integer(0) : 0;
    FFind.Reset();
    if (!found) {
      FAdd.Bind(1, word).Run();
      id = sqlite3_last_insert_rowid(FDatabase);
    }
    FIds.emplace(std::u16string(word), id);
    return id;
  }

 private:
  sqlite3* FDatabase;
  TStatement FFind, FAdd;
  std::unordered_map<std::u16string, int64_t, TWordHash, std::equal_to<>> FIds;
};

}  // namespace

TTimelineFile::TTimelineFile(const std::string& path) {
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

int64_t TTimelineFile::AccountId(uint8_t protocol, std::u16string_view key) {
  if (const auto id = FindAccountId(protocol, key)) return *id;
  TStatement(FDatabase, "INSERT INTO accounts(protocol, key) VALUES(?1, ?2)").Bind(1, protocol).Bind(2, key).Run();
  return sqlite3_last_insert_rowid(FDatabase);
}

void TTimelineFile::Stage(TPendingTimeline& pending, const std::vector<TSavedAccountFile>& files) {
  TTransaction transaction(FDatabase);
  // A merge that failed, and could not be finished, leaves its changes undated rather than
  // applied twice.
  Execute("DELETE FROM staged_accounts; DELETE FROM staged_removals; DELETE FROM staged_word_counts; DELETE FROM staged_hours;");
  TStatement account(FDatabase, "INSERT INTO staged_accounts(account, digest, cleared) VALUES(?1, ?2, ?3)");
  TStatement removal(FDatabase, "INSERT INTO staged_removals(account, word) VALUES(?1, ?2)");
  TStatement count(FDatabase, "INSERT INTO staged_word_counts(account, word, day, count) VALUES(?1, ?2, ?3, ?4)");
  TStatement hour(FDatabase, "INSERT INTO staged_hours(account, hour, messages) VALUES(?1, ?2, ?3)");
  const TPendingDays totalGain = pending.TotalGain();
  TWordIds words(FDatabase);
  for (const TSavedAccountFile& file : files) {
    const auto found = pending.Accounts().find(TAccountOrder::TView(file.Protocol, file.Key));
    const TPendingAccount* changes = found != pending.Accounts().end() ? &found->second : nullptr;
    const TPendingDays* days = IsTotal(file.Protocol, file.Key) ? &totalGain : changes != nullptr ? &changes->Days : nullptr;
    const int64_t id = AccountId(file.Protocol, file.Key);
    account.Bind(1, id).Bind(2, static_cast<int64_t>(file.Digest)).Bind(3, changes != nullptr && changes->Cleared).Run();
    if (changes != nullptr)
      for (const std::u16string& word : changes->RemovedWords) removal.Bind(1, id).Bind(2, word).Run();
    if (days == nullptr) continue;
    // In the order of the table's key: the rows go in side by side.
    std::vector<std::array<int64_t, 3>> rows;
    rows.reserve(days->Counts.Size());
    for (const auto& [key, gained] : days->Counts)
      if (gained != 0) rows.push_back({words.Id(key.Word), key.Day, gained});
    std::sort(rows.begin(), rows.end());
    for (const auto& [word, day, gained] : rows) count.Bind(1, id).Bind(2, word).Bind(3, day).Bind(4, gained).Run();
    for (int index = 0; index < HoursInWeek; ++index)
      if (days->Messages[index] != 0) hour.Bind(1, id).Bind(2, index).Bind(3, days->Messages[index]).Run();
  }
  transaction.Commit();
}

void TTimelineFile::Merge(const std::vector<TSavedAccountFile>& files) {
  MergeStaged([&](int64_t account, uint64_t) {
    TStatement find(FDatabase, "SELECT protocol, key FROM accounts WHERE id = ?1");
    if (!find.Bind(1, account).Step()) return false;
    const auto protocol = static_cast<uint8_t>(find.Integer(0));
    const std::u16string key = find.Units(1);
    for (const TSavedAccountFile& file : files)
      if (file.Protocol == protocol && file.Key == key) return file.Written;
    return false;
  });
}

void TTimelineFile::FinishCutSave(const TFileDigest& fileDigest) {
  // Most saves find nothing staged: no write transaction then.
  if (!TStatement(FDatabase, "SELECT 1 FROM staged_accounts LIMIT 1").Step()) return;
  MergeStaged([&](int64_t account, uint64_t digest) {
    TStatement find(FDatabase, "SELECT protocol, key FROM accounts WHERE id = ?1");
    if (!find.Bind(1, account).Step()) return false;
    const auto onDisk = fileDigest(static_cast<uint8_t>(find.Integer(0)), find.Units(1));
    return onDisk && *onDisk == digest;
  });
}

void TTimelineFile::MergeStaged(const std::function<bool(int64_t account, uint64_t digest)>& apply) {
  TTransaction transaction(FDatabase);
  const std::optional<int64_t> total = FindAccountId(0, TotalAccount);
  std::vector<std::pair<int64_t, bool>> accounts;  // id, its file replaced
  std::optional<bool> totalApplied;
  {
    TStatement staged(FDatabase, "SELECT account, digest FROM staged_accounts");
    while (staged.Step()) {
      const int64_t id = staged.Integer(0);
      accounts.emplace_back(id, apply(id, static_cast<uint64_t>(staged.Integer(1))));
      if (total && id == *total) totalApplied = accounts.back().second;
    }
  }
  // What was deleted from an account was taken off `_total` in the same save; `_total`'s file
  // decides whether that happened, the account's own rows are then still there to subtract.
  if (total && totalApplied.value_or(false)) {
    TStatement takeOffWord(FDatabase, R"(
      UPDATE counts AS t SET count = t.count - a.count FROM counts AS a, words AS w, staged_removals AS r
      WHERE r.account = ?1 AND w.word = r.word AND a.account = ?1 AND a.word = w.id
        AND t.account = ?2 AND t.word = a.word AND t.day = a.day)");
    TStatement takeOffAll(FDatabase, R"(
      UPDATE counts AS t SET count = t.count - a.count FROM counts AS a
      WHERE a.account = ?1 AND t.account = ?2 AND t.word = a.word AND t.day = a.day)");
    TStatement takeOffHours(FDatabase, R"(
      UPDATE hours AS t SET messages = t.messages - a.messages FROM hours AS a
      WHERE a.account = ?1 AND t.account = ?2 AND t.hour = a.hour)");
    TStatement cleared(FDatabase, "SELECT cleared FROM staged_accounts WHERE account = ?1");
    for (const auto& [id, applied] : accounts) {
      if (id == *total) continue;
      const bool wholeAccount = cleared.Bind(1, id).Step() && cleared.Integer(0) != 0;
      cleared.Run();
      if (!wholeAccount) {
        takeOffWord.Bind(1, id).Bind(2, *total).Run();
        continue;
      }
      takeOffAll.Bind(1, id).Bind(2, *total).Run();
      takeOffHours.Bind(1, id).Bind(2, *total).Run();
    }
    TStatement(FDatabase, "DELETE FROM counts WHERE account = ?1 AND count <= 0").Bind(1, *total).Run();
  }
  TStatement clearCounts(FDatabase, "DELETE FROM counts WHERE account = ?1 AND (SELECT cleared FROM staged_accounts WHERE account = ?1)");
  TStatement clearHours(FDatabase, "DELETE FROM hours WHERE account = ?1 AND (SELECT cleared FROM staged_accounts WHERE account = ?1)");
  TStatement removeWords(FDatabase, R"(
    DELETE FROM counts WHERE account = ?1 AND word IN
      (SELECT w.id FROM staged_removals r JOIN words w ON w.word = r.word WHERE r.account = ?1))");
  TStatement addCounts(FDatabase, R"(
    INSERT INTO counts(account, word, day, count) SELECT account, word, day, count FROM staged_word_counts WHERE account = ?1 AND true
      ON CONFLICT(account, word, day) DO UPDATE SET count = count + excluded.count)");
  TStatement dropEmpty(FDatabase, R"(
    DELETE FROM counts WHERE account = ?1 AND count <= 0 AND word IN
      (SELECT word FROM staged_word_counts WHERE account = ?1 AND count < 0))");
  TStatement addHours(FDatabase, R"(
    INSERT INTO hours(account, hour, messages) SELECT account, hour, messages FROM staged_hours WHERE account = ?1 AND true
      ON CONFLICT(account, hour) DO UPDATE SET messages = messages + excluded.messages)");
  // An import taken back takes off its messages, which the timeline may never have held.
  TStatement dropEmptyHours(FDatabase, "DELETE FROM hours WHERE account = ?1 AND messages <= 0");
  for (const auto& [id, applied] : accounts) {
    if (!applied) continue;
    for (TStatement* step : {&clearCounts, &clearHours, &removeWords, &addCounts, &dropEmpty, &addHours, &dropEmptyHours})
      step->Bind(1, id).Run();
  }
  Execute("DELETE FROM staged_accounts; DELETE FROM staged_removals; DELETE FROM staged_word_counts; DELETE FROM staged_hours;");
  transaction.Commit();
}

void TTimelineFile::ForEachCount(uint8_t protocol, std::u16string_view key, const std::optional<std::u16string>& word,
                                 const TCountRow& row) const {
  const auto account = FindAccountId(protocol, key);
  if (!account) return;
  if (word) {
    TStatement rows(FDatabase, R"(SELECT c.day, c.count FROM counts c JOIN words w ON w.id = c.word
                                  WHERE c.account = ?1 AND w.word = ?2 ORDER BY c.word, c.day)");
    rows.Bind(1, *account).Bind(2, *word);
    while (rows.Step()) row(*word, static_cast<int32_t>(rows.Integer(0)), rows.Integer(1));
    return;
  }
  // The rows come in the order of the table's key, so their word ids ascend: the words are read
  // alongside in id order, each once, rather than looked up row by row. Over a short gap the word
  // cursor steps; over a long one (an account with few words) it seeks.
  constexpr int64_t LongestStep = 32;
  TStatement rows(FDatabase, "SELECT word, day, count FROM counts WHERE account = ?1 ORDER BY word, day");
  TStatement words(FDatabase, "SELECT id, word FROM words WHERE id >= ?1 ORDER BY id");
  rows.Bind(1, *account);
  int64_t wordId = -1;
  std::u16string text;
  bool known = false;
  // The id the word cursor stands on; none past the last word.
  std::optional<int64_t> cursor;
  auto seek = [&](int64_t id) {
    words.Reset();
    words.Bind(1, id);
    cursor = words.Step() ? std::optional(words.Integer(0)) : std::nullopt;
  };
  while (rows.Step()) {
    const int64_t id = rows.Integer(0);
    if (id != wordId) {
      wordId = id;
      if (!cursor || *cursor > id || id - *cursor > LongestStep) seek(id);
      while (cursor && *cursor < id) cursor = words.Step() ? std::optional(words.Integer(0)) : std::nullopt;
      // A count whose word is missing (a damaged file) is left out, as a join would.
      known = cursor && *cursor == id;
      if (known) words.UnitsInto(1, text);
    }
    if (known) row(text, static_cast<int32_t>(rows.Integer(1)), rows.Integer(2));
  }
}

void TTimelineFile::ForEachWordSpan(uint8_t protocol, std::u16string_view key, const TWordSpan& span) const {
  const auto account = FindAccountId(protocol, key);
  if (!account) return;
  // The rows come in the order of the table's key: grouped by word without sorting.
  TStatement rows(FDatabase, R"(SELECT w.word, s.first, s.last, s.dated FROM
                                  (SELECT word, min(day) AS first, max(day) AS last, sum(count) AS dated FROM counts
                                   WHERE account = ?1 GROUP BY word) s JOIN words w ON w.id = s.word)");
  rows.Bind(1, *account);
  while (rows.Step()) span(rows.Units(0), static_cast<int32_t>(rows.Integer(1)), static_cast<int32_t>(rows.Integer(2)), rows.Integer(3));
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
