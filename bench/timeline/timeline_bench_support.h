// What the timeline's benchmarks share: sizes from the environment, and the plain SQLite scan of
// an account's rows that their queries are measured against.
#pragma once

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace lexovar::bench {

inline uint64_t EnvironmentNumber(const char* name, uint64_t fallback) {
  const char* value = std::getenv(name);
  return value ? std::max<uint64_t>(1, std::strtoull(value, nullptr, 10)) : fallback;
}

// A folder of this run in the temporary folder, `name` and the process id; the caller removes it.
inline std::filesystem::path RunFolder(const std::string& name) {
  return std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
}

// The row tables of earlier timeline files, one row a word and day: benchmarks fill them with plain
// inserts, keep a copy for the peer, and let the timeline take them into its own layout at open.
constexpr const char* PlainRowTables = R"(
  CREATE TABLE accounts(id INTEGER PRIMARY KEY, protocol INTEGER NOT NULL, key BLOB NOT NULL, UNIQUE(protocol, key));
  CREATE TABLE words(id INTEGER PRIMARY KEY, word BLOB NOT NULL UNIQUE);
  CREATE TABLE counts(account INTEGER NOT NULL, word INTEGER NOT NULL, day INTEGER NOT NULL, count INTEGER NOT NULL,
    PRIMARY KEY(account, word, day)) WITHOUT ROWID;
  CREATE TABLE hours(account INTEGER NOT NULL, hour INTEGER NOT NULL, messages INTEGER NOT NULL,
    PRIMARY KEY(account, hour)) WITHOUT ROWID;)";

// The peer: the account's rows read with their words, in the order of words, then days, and
// summed.
inline void PlainScanOfRows(benchmark::State& state, const std::string& path, int64_t account) {
  sqlite3* database = nullptr;
  sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* rows = nullptr;
  sqlite3_prepare_v2(database,
                     "SELECT w.word, c.day, c.count FROM counts c JOIN words w ON w.id = c.word WHERE c.account = ?1 ORDER BY c.word, c.day",
                     -1, &rows, nullptr);
  sqlite3_bind_int64(rows, 1, account);
  for (auto _ : state) {
    int64_t sum = 0;
    size_t bytes = 0;
    while (sqlite3_step(rows) == SQLITE_ROW) {
      bytes += static_cast<size_t>(sqlite3_column_bytes(rows, 0));
      sum += sqlite3_column_int(rows, 1) + sqlite3_column_int64(rows, 2);
    }
    sqlite3_reset(rows);
    benchmark::DoNotOptimize(sum + static_cast<int64_t>(bytes));
  }
  sqlite3_finalize(rows);
  sqlite3_close(database);
}

}  // namespace lexovar::bench
