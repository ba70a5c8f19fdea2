// What imports have counted, so that no import counts a message twice.
#include "plugin/store/counted_ledger.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <climits>
#include <ctime>

#include "platform/atomic_file_batch.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/store/word_store.h"

namespace lexovar {

namespace {

constexpr std::string_view Heading = "# Lexovar II: what the imports have counted (key TAB value)\n";
constexpr std::string_view LastImportHeading = "# Lexovar II: what the last import added, which it can take back\n";

std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char unit) { return unit == '\t' || unit == '\n' || unit == '\r'; }, ' ');
  return line;
}

// The first line of `bytes`, without its end, which is taken off `bytes`.
std::string_view TakeLine(std::string_view& bytes) {
  const size_t end = std::min(bytes.find('\n'), bytes.size());
  const std::string_view line = bytes.substr(0, end);
  bytes.remove_prefix(std::min(end + 1, bytes.size()));
  return line;
}

void ReportLedger(const std::string& what, const std::string& path) {
  ReportErrorQuietly(what + " \"" + path + "\"");
}

std::string LiveStartKey(uint8_t protocol, std::u16string_view accountKey) {
  return "live " + std::to_string(protocol) + " " + Utf16ToUtf8(accountKey);
}

}  // namespace

std::optional<TLocalStamp> LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  const bool valid = year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
                     hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
  if (!valid) return std::nullopt;
  return ((((int64_t{year} * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

void TCountedLedger::Clear() {
  if (!FValues.empty()) ++FVersion;
  FValues.clear();
  FChanged.clear();
  FNotedAccounts = {};
}

void TCountedLedger::NoteSaved(uint64_t version) {
  FSavedVersion = version;
  if (version == FVersion) FChanged.clear();
}

void TCountedLedger::RebaseOn(std::string_view bytes) {
  auto changes = std::move(FChanged);
  FChanged.clear();
  FValues.clear();
  ReadBytes(bytes);
  NoteSaved(FVersion);
  for (const auto& [key, value] : changes) {
    if (value) Store(key, *value);
    else Remove(key);
  }
}

void TCountedLedger::NoteLiveCounting(uint8_t protocol, std::u16string_view accountKey) {
  for (const TNotedAccount& noted : FNotedAccounts) {
    // Live counting never counts under protocol 0 (None), so an empty slot matches nothing.
    if (noted.Protocol == protocol && noted.Key == accountKey) return;
  }
  const std::string key = LiveStartKey(protocol, accountKey);
  if (!Find(key)) {
    Store(key, SortableLocalDateTime(std::time(nullptr)));
  }
  FNotedAccounts[FNextNoted] = {protocol, std::u16string(accountKey)};
  FNextNoted = (FNextNoted + 1) % FNotedAccounts.size();
}

std::optional<TLocalStamp> TCountedLedger::LiveCountingStart(uint8_t protocol, std::u16string_view accountKey) const {
  const std::optional<std::string_view> value = Find(LiveStartKey(protocol, accountKey));
  if (!value) return std::nullopt;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  char end = 0;
  const std::string text(*value);
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &year, &month, &day, &hour, &minute, &second, &end) != 6) {
    return std::nullopt;
  }
  return LocalStamp(year, month, day, hour, minute, second);
}

std::optional<std::string_view> TCountedLedger::Find(std::string_view key) const {
  // Set wrote such a key with spaces.
  if (key.find_first_of("\t\n\r") != std::string_view::npos) return Find(OneLine(key));
  const auto found = FValues.find(key);
  if (found == FValues.end()) return std::nullopt;
  return std::string_view(found->second);
}

void TCountedLedger::Set(std::string_view key, std::string_view value) {
  const std::string line = OneLine(key);
  NoteEarlierValue(line);
  Store(line, value);
}

void TCountedLedger::Erase(std::string_view key) {
  const std::string line = OneLine(key);
  NoteEarlierValue(line);
  Remove(line);
}

void TCountedLedger::NoteEarlierValue(const std::string& key) {
  if (FEarlierValues == nullptr || FEarlierValues->contains(key)) return;
  const auto found = FValues.find(key);
  FEarlierValues->emplace(key, found == FValues.end() ? std::nullopt : std::optional<std::string>(found->second));
}

void TCountedLedger::Store(std::string_view key, std::string_view value) {
  std::string line = OneLine(value);
  std::string oneLineKey = OneLine(key);
  std::string& stored = FValues[oneLineKey];
  if (stored == line && !stored.empty()) return;
  stored = std::move(line);
  FChanged.insert_or_assign(std::move(oneLineKey), stored);
  ++FVersion;
}

void TCountedLedger::Remove(std::string_view key) {
  const auto found = FValues.find(OneLine(key));
  if (found == FValues.end()) return;
  FChanged.insert_or_assign(found->first, std::nullopt);
  FValues.erase(found);
  ++FVersion;
}

std::string TCountedLedger::Bytes() const {
  std::string bytes(Heading);
  for (const auto& [key, value] : FValues) bytes += key + '\t' + value + '\n';
  return bytes;
}

size_t TCountedLedger::ReadBytes(std::string_view bytes) {
  Clear();
  size_t damaged = 0;
  while (!bytes.empty()) {
    const std::string_view line = TakeLine(bytes);
    if (line.empty() || line.starts_with('#')) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string_view::npos || tab == 0 || !Utf8ToUtf16(line)) {
      ++damaged;
      continue;
    }
    FValues[std::string(line.substr(0, tab))] = std::string(line.substr(tab + 1));
    ++FVersion;
  }
  return damaged;
}

namespace {

// "A:B A:B": day or hour, then count.
std::string NumberPairsText(const std::vector<std::pair<int32_t, int64_t>>& pairs) {
  std::string text;
  for (const auto& [first, second] : pairs) {
    if (!text.empty()) text += ' ';
    text += std::to_string(first) + ':' + std::to_string(second);
  }
  return text;
}

template <typename Number>
std::optional<Number> NumberOf(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Pairs whose first number lies in [low, high) and whose second is positive.
std::optional<std::vector<std::pair<int32_t, int64_t>>> NumberPairsOf(std::string_view text, int64_t low, int64_t high) {
  std::vector<std::pair<int32_t, int64_t>> pairs;
  while (!text.empty()) {
    const std::string_view pair = text.substr(0, text.find(' '));
    text.remove_prefix(std::min(pair.size() + 1, text.size()));
    const size_t colon = pair.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto first = NumberOf<int32_t>(pair.substr(0, colon));
    const auto second = NumberOf<int64_t>(pair.substr(colon + 1));
    if (!first || *first < low || *first >= high || !second || *second <= 0) return std::nullopt;
    pairs.emplace_back(*first, *second);
  }
  return pairs;
}

}  // namespace

std::string TLastImport::Bytes() const {
  std::string bytes(LastImportHeading);
  bytes += "source\t" + OneLine(Source) + '\n';
  for (const auto& [key, value] : LedgerBefore) {
    bytes += value ? "ledger\t" + OneLine(key) + '\t' + OneLine(*value) + '\n' : "ledger-absent\t" + OneLine(key) + '\n';
  }
  for (const TAccountWords& account : Accounts) {
    bytes += "account\t" + std::to_string(account.Protocol) + '\t' + OneLine(Utf16ToUtf8(account.Account)) + '\n';
    if (!account.MessagesByHour.empty()) bytes += "hours\t" + NumberPairsText(account.MessagesByHour) + '\n';
    for (const TAddedWord& added : account.Added) {
      bytes += "word\t" + Utf16ToUtf8(added.Word) + '\t' + std::to_string(added.Count);
      if (!added.Days.empty()) bytes += '\t' + NumberPairsText(added.Days);
      bytes += '\n';
    }
  }
  return bytes;
}

bool TLastImport::ReadBytes(std::string_view bytes) {
  *this = {};
  while (!bytes.empty()) {
    const std::string_view line = TakeLine(bytes);
    if (line.empty() || line.starts_with('#')) continue;
    if (ReadLine(line)) continue;
    *this = {};
    return false;
  }
  return true;
}

bool TLastImport::ReadLine(std::string_view line) {
  const size_t tab = line.find('\t');
  const std::string_view kind = line.substr(0, tab), rest = tab == std::string_view::npos ? "" : line.substr(tab + 1);
  const size_t secondTab = rest.find('\t');
  const std::string_view first = rest.substr(0, secondTab);
  const std::string_view second = secondTab == std::string_view::npos ? "" : rest.substr(secondTab + 1);
  if (kind == "source") {
    Source = rest;
  } else if (kind == "ledger" && secondTab != std::string_view::npos) {
    LedgerBefore.emplace_back(std::string(first), std::string(second));
  } else if (kind == "ledger-absent" && !rest.empty()) {
    LedgerBefore.emplace_back(std::string(rest), std::nullopt);
  } else if (kind == "account") {
    const auto protocol = first.size() <= 2 ? NumberOf<int>(first) : std::nullopt;
    const auto key = Utf8ToUtf16(second);
    if (!protocol || *protocol < 0 || *protocol >= ProtocolCount || !key) return false;
    Accounts.push_back({static_cast<uint8_t>(*protocol), *key, {}, {}});
  } else if (kind == "hours" && !Accounts.empty()) {
    auto hours = NumberPairsOf(rest, 0, 7 * 24);
    if (!hours) return false;
    Accounts.back().MessagesByHour = std::move(*hours);
  } else if (kind == "word" && !Accounts.empty()) {
    const size_t daysTab = second.find('\t');
    const auto count = NumberOf<int32_t>(second.substr(0, daysTab));
    const auto word = Utf8ToUtf16(first);
    auto days = daysTab == std::string_view::npos ? std::optional(std::vector<std::pair<int32_t, int64_t>>())
                                                  : NumberPairsOf(second.substr(daysTab + 1), INT32_MIN, INT32_MAX);
    if (!count || *count <= 0 || !word || !days) return false;
    int64_t dated = 0;
    for (const auto& [day, dayCount] : *days)
      if (dayCount > *count || (dated += dayCount) > *count) return false;
    Accounts.back().Added.push_back({*word, *count, std::move(*days)});
  } else {
    return false;
  }
  return true;
}

TLastImport& LastImport() {
  static TLastImport record;
  return record;
}

std::string LastImportPath(const std::string& pluginFolder) { return pluginFolder + "base/last-import.txt"; }

TCountedLedger& CountedLedger() {
  static TCountedLedger ledger;
  return ledger;
}

std::string CountedLedgerPath(const std::string& pluginFolder) { return pluginFolder + "base/counted.txt"; }

void LoadLastImport(const std::string& pluginFolder) {
  LastImport() = {};
  const std::string path = LastImportPath(pluginFolder);
  if (!FileExists(path)) return;
  try {
    if (!LastImport().ReadBytes(ReadWholeFile(path))) ReportLedger("The record of the last import is damaged: it cannot be taken back", path);
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the record of the last import (") + error.what() + ")", path);
  }
}

void LoadCountedLedger(const std::string& pluginFolder) {
  LoadLastImport(pluginFolder);
  TCountedLedger& ledger = CountedLedger();
  ledger.Clear();
  const std::string path = CountedLedgerPath(pluginFolder);
  if (!FileExists(path)) return;
  try {
    const std::string bytes = ReadWholeFile(path);
    // A damaged file stays changed, so that the next save writes its sound lines alone.
    if (ledger.ReadBytes(bytes) == 0) return ledger.NoteSaved(ledger.Version());
    WriteFileAtomically(path + ".damaged", bytes);
    ReportLedger("Kept the damaged import ledger as", path + ".damaged");
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the import ledger (") + error.what() + ")", path);
  }
}

std::optional<uint64_t> AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch) {
  const TCountedLedger& ledger = CountedLedger();
  TLastImport& lastImport = LastImport();
  if (lastImport.Unsaved && (!lastImport.Empty() || FileExists(LastImportPath(pluginFolder)))) {
    try {
      batch.Add(LastImportPath(pluginFolder), lastImport.Bytes());
      lastImport.Unsaved = false;
    } catch (const std::exception& error) {
      ReportLedger(std::string("Unable to write the record of the last import (") + error.what() + ")", LastImportPath(pluginFolder));
    }
  }
  if (!ledger.ChangedSinceSaved()) return std::nullopt;
  if (ledger.Empty() && !FileExists(CountedLedgerPath(pluginFolder))) return ledger.Version();
  try {
    batch.Add(CountedLedgerPath(pluginFolder), ledger.Bytes());
    return ledger.Version();
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to write the import ledger (") + error.what() + ")", CountedLedgerPath(pluginFolder));
    return std::nullopt;
  }
}

}  // namespace lexovar
