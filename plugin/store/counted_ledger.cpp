// What imports have counted, so that no import counts a message twice.
#include "plugin/store/counted_ledger.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <climits>
#include <cstring>
#include <ctime>
#include <random>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/atomic_file_batch.h"
#include "platform/files.h"
#include "platform/local_time.h"
#include "platform/open_file.h"  // ThrowFileError
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/word_store.h"

namespace lexovar {

namespace {

// The first line of the ledger file; ReadBytes skips lines that start with '#', so it never
// becomes a key.
constexpr std::string_view Heading = "# Lexovar II: what the imports have counted (key TAB value)\n";
constexpr std::string_view LastImportHeading = "# Lexovar II: what the last import added, which it can take back\n";

// Tabs and line ends turn into spaces, so no key or value can break the one-line "key TAB value"
// layout of either file.
std::string OneLine(std::string_view text) {
  std::string line(text);
  std::replace_if(line.begin(), line.end(), [](char unit) { return unit == '\t' || unit == '\n' || unit == '\r'; }, ' ');
  return line;
}

// The first line of `bytes`, without its end, which is taken off `bytes`.
std::string_view TakeLine(std::string_view& bytes) {
  // With no '\n' the whole rest is the line and bytes becomes empty; only '\n' is removed, so a CR
  // before it stays in the line.
  const size_t end = std::min(bytes.find('\n'), bytes.size());
  const std::string_view line = bytes.substr(0, end);
  bytes.remove_prefix(std::min(end + 1, bytes.size()));
  return line;
}

void ReportLedger(const std::string& what, const std::string& path) {
  ReportErrorQuietly(what + " \"" + path + "\"");
}

// Protocol 3 with key "Ann" gives "live 3 Ann"; ImportKeysChangedSinceSaved tells these keys from
// import keys by the "live " prefix.
std::string LiveStartKey(uint8_t protocol, std::u16string_view accountKey) {
  return "live " + std::to_string(protocol) + " " + Utf16ToUtf8(accountKey);
}

}  // namespace

// Packs the fields as decimal digits YYYYMMDDhhmmss, so two stamps compare in time order as plain
// integers.
std::optional<TLocalStamp> LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  // The day is checked only against 1..31 whatever the month, and second 60 is let through.
  const bool valid = year >= 1900 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
                     hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 60;
  if (!valid) return std::nullopt;
  return ((((int64_t{year} * 100 + month) * 100 + day) * 100 + hour) * 100 + minute) * 100 + second;
}

void TCountedLedger::Clear() {
  // The version rises only when entries were present, so clearing an empty ledger does not make it
  // look changed.
  if (!FValues.empty()) ++FVersion;
  FValues.clear();
  FChanged.clear();
  // Forgetting the noted accounts makes NoteLiveCounting consult the ledger again for each
  // account.
  FNotedAccounts = {};
}

// FChanged is emptied only when the saved version is the current one; changes made after the saved
// bytes were taken stay marked for the next save.
void TCountedLedger::NoteSaved(uint64_t version) {
  FSavedVersion = version;
  if (version == FVersion) FChanged.clear();
}

// Takes bytes as the newly saved state, then replays on top of it the changes not yet saved, which
// stay marked as changed.
void TCountedLedger::RebaseOn(std::string_view bytes) {
  // Taken out first because ReadBytes calls Clear, which would drop them.
  auto changes = std::move(FChanged);
  FChanged.clear();
  FValues.clear();
  ReadBytes(bytes);
  // The state just read counts as saved; each replayed change that differs then raises FVersion
  // past it.
  NoteSaved(FVersion);
  for (const auto& [key, value] : changes) {
    if (value) Store(key, *value);
    else Remove(key);
  }
}

// FNotedAccounts is a ring of recent accounts: a repeat call for one of them returns at once, and
// a new account overwrites the oldest slot.
void TCountedLedger::NoteLiveCounting(uint8_t protocol, std::u16string_view accountKey) {
  for (const TNotedAccount& noted : FNotedAccounts) {
    // Live counting never counts under protocol 0 (None), so an empty slot matches nothing.
    if (noted.Protocol == protocol && noted.Key == accountKey) return;
  }
  const std::string key = LiveStartKey(protocol, accountKey);
  // Only the first start is kept: an existing value is never overwritten.
  if (!Find(key)) {
    // Store is used rather than Set, so the start time is not noted in FEarlierValues.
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
  // Exactly six conversions are required: trailing text after the seconds fills %c and makes
  // seven, and the value then counts as unreadable.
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

// The value before the change is noted first, then the key is stored in its one-line form.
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
  // Only the first value seen per key is noted, so several changes to one key in a run all go back
  // to what it held before them; a null FEarlierValues notes nothing.
  if (FEarlierValues == nullptr || FEarlierValues->contains(key)) return;
  const auto found = FValues.find(key);
  // nullopt records that the key was absent, so taking the change back means removing it.
  FEarlierValues->emplace(key, found == FValues.end() ? std::nullopt : std::optional<std::string>(found->second));
}

void TCountedLedger::Store(std::string_view key, std::string_view value) {
  std::string line = OneLine(value);
  std::string oneLineKey = OneLine(key);
  std::string& stored = FValues[oneLineKey];
  // An equal non-empty value is a no-op; an empty value always counts as a change, since
  // operator[] may have just created the entry.
  if (stored == line && !stored.empty()) return;
  stored = std::move(line);
  // FChanged keeps the latest value per key, which is what RebaseOn replays.
  FChanged.insert_or_assign(std::move(oneLineKey), stored);
  ++FVersion;
}

void TCountedLedger::Remove(std::string_view key) {
  const auto found = FValues.find(OneLine(key));
  if (found == FValues.end()) return;
  // nullopt in FChanged marks a removal for RebaseOn.
  FChanged.insert_or_assign(found->first, std::nullopt);
  FValues.erase(found);
  ++FVersion;
}

std::string TCountedLedger::Bytes() const {
  std::string bytes(Heading);
  for (const auto& [key, value] : FValues) bytes += key + '\t' + value + '\n';
  return bytes;
}

// Returns how many lines were damaged (no tab, an empty key, or text that does not convert from
// UTF-8); those are skipped and the rest kept, a later duplicate key overriding an earlier one.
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
    // Each line raises the version, so a ledger just read looks changed until the caller marks it
    // saved with NoteSaved.
    ++FVersion;
  }
  return damaged;
}

namespace {

// "A:B A:B": day or hour, then count.
std::string NumberPairsText(const std::vector<std::pair<int32_t, int64_t>>& pairs) {
  // {(3,5),(10,2)} gives "3:5 10:2"; an empty list gives "".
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

constexpr std::string_view WordsFilePrefix = "last-import-", WordsFileSuffix = ".words";

// Accepts "last-import-" followed by 16 lower-case hex digits and ".words", the form Open draws,
// so no other file is read or removed as a words file.
bool IsWordsFileName(std::string_view name) {
  if (!name.starts_with(WordsFilePrefix) || !name.ends_with(WordsFileSuffix)) return false;
  const std::string_view id = name.substr(WordsFilePrefix.size(), name.size() - WordsFilePrefix.size() - WordsFileSuffix.size());
  return id.size() == 16 && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Pairs whose first number lies in [low, high) and whose second is positive.
std::optional<std::vector<std::pair<int32_t, int64_t>>> NumberPairsOf(std::string_view text, int64_t low, int64_t high) {
  // An empty text gives an empty list; a doubled space yields an empty pair with no colon, so the
  // whole text is rejected.
  std::vector<std::pair<int32_t, int64_t>> pairs;
  while (!text.empty()) {
    const std::string_view pair = text.substr(0, text.find(' '));
    text.remove_prefix(std::min(pair.size() + 1, text.size()));
    const size_t colon = pair.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto first = NumberOf<int32_t>(pair.substr(0, colon));
    const auto second = NumberOf<int64_t>(pair.substr(colon + 1));
    // high is exclusive: hours pass 0 and 7*24 so slots 0..167 are allowed.
    if (!first || *first < low || *first >= high || !second || *second <= 0) return std::nullopt;
    pairs.emplace_back(*first, *second);
  }
  return pairs;
}

}  // namespace

// Written in order: source, the words file (its name only; ReadBytes adds the folder back), the
// ledger values before the import, then each account with its hours and words.
std::string TLastImport::Bytes() const {
  std::string bytes(LastImportHeading);
  bytes += "source\t" + OneLine(Source) + '\n';
  if (!WordsPath.empty()) bytes += "words\t" + WordsPath.substr(WordsPath.rfind('/') + 1) + '\t' + std::to_string(WordsBytes) + '\n';
  for (const auto& [key, value] : LedgerBefore) {
    // "ledger-absent" marks a key that held no value before the import.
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

// All or nothing: any line ReadLine rejects leaves the record empty and returns false.
bool TLastImport::ReadBytes(std::string_view bytes, const std::string& folder) {
  *this = {};
  while (!bytes.empty()) {
    const std::string_view line = TakeLine(bytes);
    if (line.empty() || line.starts_with('#')) continue;
    if (ReadLine(line, folder)) continue;
    *this = {};
    return false;
  }
  return true;
}

// A line splits at its first two tabs into kind, first and second; second keeps any further tabs,
// which carry a word's days.
bool TLastImport::ReadLine(std::string_view line, const std::string& folder) {
  const size_t tab = line.find('\t');
  const std::string_view kind = line.substr(0, tab), rest = tab == std::string_view::npos ? "" : line.substr(tab + 1);
  const size_t secondTab = rest.find('\t');
  const std::string_view first = rest.substr(0, secondTab);
  const std::string_view second = secondTab == std::string_view::npos ? "" : rest.substr(secondTab + 1);
  if (kind == "source") {
    // Source takes the whole rest of the line, tabs included.
    Source = rest;
  } else if (kind == "words") {
    const auto bytes = NumberOf<uint64_t>(second);
    if (!IsWordsFileName(first) || !bytes) return false;
    // Only a name IsWordsFileName accepts is joined to the folder, so the path cannot leave it.
    WordsPath = folder + std::string(first);
    WordsBytes = *bytes;
  } else if (kind == "ledger" && secondTab != std::string_view::npos) {
    LedgerBefore.emplace_back(std::string(first), std::string(second));
  } else if (kind == "ledger-absent" && !rest.empty()) {
    LedgerBefore.emplace_back(std::string(rest), std::nullopt);
  } else if (kind == "account") {
    // At most two characters are parsed, then the value must lie below ProtocolCount.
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
    // Each day's count and the running sum must stay within the word's count: count 5 with days
    // "3:2 4:4" sums to 6 and is rejected.
    for (const auto& [day, dayCount] : *days)
      if (dayCount > *count || (dated += dayCount) > *count) return false;
    Accounts.back().Added.push_back({*word, *count, std::move(*days)});
  } else {
    return false;
  }
  return true;
}

namespace {

// A words file's lines added up: each account once, each word once within it with its days.
class TAddedWordsSum {
 public:
  // Word counts are held at INT32_MAX as they add up; hour and day sums are kept in int64 without
  // a cap.
  bool Add(const TLastImport::TAccountWords& part) {
    TAccountSum& account = FAccounts[{part.Protocol, part.Account}];
    for (const auto& [hour, messages] : part.MessagesByHour) account.Hours[hour] += messages;
    for (const TLastImport::TAddedWord& added : part.Added) {
      TWordSum& word = account.Words[added.Word];
      word.Count = std::min<int64_t>(word.Count + added.Count, INT32_MAX);
      for (const auto& [day, count] : added.Days) word.Days[day] += count;
      // FTotal sums each word over every account, for the "_total" entry.
      FTotal[added.Word] = std::min<int64_t>(FTotal[added.Word] + added.Count, INT32_MAX);
    }
    return true;
  }
  // `_total` first, then the accounts in the order of protocol and key.
  std::vector<TLastImport::TAccountWords> Accounts() const {
    std::vector<TLastImport::TAccountWords> accounts;
    if (!FTotal.empty()) {
      accounts.push_back({0, std::u16string(TotalAccount), {}, {}});
      for (const auto& [word, count] : FTotal) accounts.back().Added.push_back({word, static_cast<int32_t>(count), {}});
    }
    for (const auto& [key, sum] : FAccounts) {
      // std::map iterates in key order, so accounts come by protocol then key, and hours and days
      // come out sorted.
      accounts.push_back({key.first, key.second, {}, {sum.Hours.begin(), sum.Hours.end()}});
      for (const auto& [word, added] : sum.Words)
        accounts.back().Added.push_back({word, static_cast<int32_t>(added.Count), {added.Days.begin(), added.Days.end()}});
    }
    return accounts;
  }

 private:
  struct TWordSum {
    int64_t Count = 0;
    std::map<int32_t, int64_t> Days;
  };
  struct TAccountSum {
    std::map<int32_t, int64_t> Hours;
    std::map<std::u16string, TWordSum> Words;
  };
  std::map<std::pair<uint8_t, std::u16string>, TAccountSum> FAccounts;
  std::map<std::u16string, int64_t> FTotal;
};

}  // namespace

// Only the first WordsBytes bytes are taken; a file shorter than that fails, and bytes past it are
// ignored.
bool TLastImport::ReadWords() {
  if (WordsPath.empty()) return true;
  std::string bytes;
  try {
    bytes = ReadWholeFile(WordsPath);
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the words of the last import (") + error.what() + ")", WordsPath);
    return false;
  }
  if (bytes.size() < WordsBytes) {
    ReportLedger("The words of the last import are cut short", WordsPath);
    return false;
  }
  // Each account's lines are read as a record of their own, then added up.
  TAddedWordsSum sum;
  TLastImport part;
  // Bytes past the recorded length are what a later, unrecorded write left there.
  std::string_view rest = std::string_view(bytes).substr(0, WordsBytes);
  while (!rest.empty()) {
    const std::string_view line = TakeLine(rest);
    if (line.empty() || line.starts_with('#')) continue;
    const bool account = line.starts_with("account\t"), known = account || line.starts_with("hours\t") || line.starts_with("word\t");
    // part holds one account at a time: a new account line adds the previous one to the sum and
    // clears it.
    if (account && !part.Accounts.empty()) {
      sum.Add(part.Accounts.back());
      part.Accounts.clear();
    }
    // Any other kind, source and ledger lines included, counts as damage here; the folder is empty
    // since no words line is expected.
    if (known && part.ReadLine(line, {})) continue;
    ReportLedger("The words of the last import are damaged", WordsPath);
    return false;
  }
  if (!part.Accounts.empty()) sum.Add(part.Accounts.back());
  // The summed list, with "_total" first, replaces the accounts read from the record.
  Accounts = sum.Accounts();
  return true;
}

// Only a file that Open created is closed.
TImportWordsFile::~TImportWordsFile() {
  if (FDescriptor >= 0) ::close(FDescriptor);
}

void TImportWordsFile::Open() {
  // A name drawn afresh until it is new: two programs' imports, or two of one program, never share a file.
  std::random_device random;
  CreateDirectories(FBaseFolder);
  for (;;) {
    char id[17];
    // Two random 32-bit draws as 16 hex digits, the form IsWordsFileName checks.
    std::snprintf(id, sizeof(id), "%08x%08x", random(), random());
    FPath = FBaseFolder + std::string(WordsFilePrefix) + id + std::string(WordsFileSuffix);
    // O_EXCL makes the open fail with EEXIST when the name is taken, and the loop draws again; any
    // other error is thrown.
    FDescriptor = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (FDescriptor >= 0) return;
    if (errno != EEXIST) ThrowFileError("Cannot write", FPath, errno);
  }
}

// Hours with no messages are left out, and no hours line is written when every hour is zero.
void TImportWordsFile::Account(uint8_t protocol, std::u16string_view key, const std::array<int64_t, 7 * 24>& messagesByHour) {
  ((FBuffer += "account\t") += std::to_string(protocol)) += '\t';
  FBuffer += OneLine(Utf16ToUtf8(key));
  FBuffer += '\n';
  char number[24];
  bool any = false;
  for (size_t hour = 0; hour < messagesByHour.size(); ++hour) {
    if (messagesByHour[hour] <= 0) continue;
    FBuffer += any ? " " : "hours\t";
    any = true;
    // to_chars writes the digits into number; append copies from number up to the returned end.
    FBuffer.append(number, std::to_chars(number, number + sizeof(number), hour).ptr);
    FBuffer += ':';
    FBuffer.append(number, std::to_chars(number, number + sizeof(number), messagesByHour[hour]).ptr);
  }
  if (any) FBuffer += '\n';
}

void TImportWordsFile::Word(std::u16string_view word, int64_t count, std::span<const std::pair<int32_t, int64_t>> days) {
  char number[24];
  FBuffer += "word\t";
  AppendUtf8(word, FBuffer);
  FBuffer += '\t';
  // A count past what a store holds is held at its most, as the store holds it.
  FBuffer.append(number, std::to_chars(number, number + sizeof(number), std::min<int64_t>(count, INT32_MAX)).ptr);
  for (size_t index = 0; index < days.size(); ++index) {
    FBuffer += index == 0 ? '\t' : ' ';
    FBuffer.append(number, std::to_chars(number, number + sizeof(number), days[index].first).ptr);
    FBuffer += ':';
    // Each day's count is held at INT32_MAX like the word's count.
    FBuffer.append(number, std::to_chars(number, number + sizeof(number), std::min<int64_t>(days[index].second, INT32_MAX)).ptr);
  }
  FBuffer += '\n';
  FHasWords = true;
  // At 1 MiB the buffer is written early so it does not keep growing.
  if (FBuffer.size() >= (1u << 20)) Write();  // a failure is said by the next flush the run asks for
}

// False when the buffered bytes cannot be written or the file cannot be synced.
bool TImportWordsFile::Flush() {
  if (!Write()) return false;
  // On disk before the record that names it: a save of a few files flushes only those files, so
  // a power cut after it would leave the record naming bytes the words file never got.
  if (FDescriptor < 0 || ::fdatasync(FDescriptor) == 0) return true;
  // std::exchange returns the old FFailed, so a run of failures is reported once; a successful
  // Write clears the flag.
  if (!std::exchange(FFailed, true)) ReportErrorQuietly("Unable to write the words of the import: cannot flush \"" + FPath + "\": " + std::strerror(errno));
  return false;
}

bool TImportWordsFile::Write() {
  // Nothing buffered means nothing to write, and no file is opened or created.
  if (FBuffer.empty()) return true;
  try {
    if (FDescriptor < 0) Open();
    // Written at its place: what a failed write left past it is written over by the next flush.
    for (std::string_view bytes = FBuffer; !bytes.empty();) {
      // The offset is FWritten plus what this buffer has already sent; FWritten rises only once
      // the whole buffer is out, so a retry starts again at FWritten.
      const ssize_t written = ::pwrite(FDescriptor, bytes.data(), bytes.size(), static_cast<off_t>(FWritten + FBuffer.size() - bytes.size()));
      if (written < 0 && errno == EINTR) continue;
      // A write of zero bytes is reported as ENOSPC, so the loop cannot spin.
      if (written <= 0) ThrowFileError("Cannot write", FPath.empty() ? FBaseFolder : FPath, written < 0 ? errno : ENOSPC);
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  } catch (const std::exception& error) {
    // Said once: the buffer is kept and written by a later flush.
    if (!std::exchange(FFailed, true)) ReportErrorQuietly(std::string("Unable to write the words of the import: ") + error.what());
    return false;
  }
  FFailed = false;
  // Only a full write advances FWritten and empties the buffer.
  FWritten += FBuffer.size();
  FBuffer.clear();
  return true;
}

namespace {

// A function-local static, made on first use.
std::vector<std::string>& WordsFilesLeft() {
  static std::vector<std::string> paths;
  return paths;
}

}  // namespace

void NoteImportWordsFileLeft(const std::string& path) {
  if (!path.empty()) WordsFilesLeft().push_back(path);
}

// The file named by the current last-import record is kept; every other listed file is removed and
// the list is emptied, failures to remove being ignored.
void RemoveImportWordsFilesLeft() {
  for (const std::string& path : WordsFilesLeft())
    if (path != LastImport().WordsPath) std::remove(path.c_str());
  WordsFilesLeft().clear();
}

// Removes the words files in the base folder that neither the record on disk nor the one in memory
// names.
void RemoveStrayImportWordsFiles(const std::string& pluginFolder) {
  const std::string base = FolderOf(LastImportPath(pluginFolder));
  TLastImport onDisk;
  try {
    // A record that does not parse leaves onDisk empty, so it keeps no file; only an exception
    // from reading ends the clean-up.
    if (FileExists(LastImportPath(pluginFolder))) onDisk.ReadBytes(ReadWholeFile(LastImportPath(pluginFolder)), base);
  } catch (const std::exception&) {
    // Unreadable now: every words file is kept.
    return;
  }
  // The wildcard can match more than the words-file form, so each name is checked again.
  for (const std::string& name : ListFiles(base, std::string(WordsFilePrefix) + "*" + std::string(WordsFileSuffix))) {
    const std::string path = base + name;
    if (IsWordsFileName(name) && path != onDisk.WordsPath && path != LastImport().WordsPath) std::remove(path.c_str());
  }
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

// The record is emptied first, so a missing, damaged or unreadable file leaves no last import to
// take back.
void LoadLastImport(const std::string& pluginFolder) {
  LastImport() = {};
  const std::string path = LastImportPath(pluginFolder);
  if (!FileExists(path)) return;
  try {
    if (!LastImport().ReadBytes(ReadWholeFile(path), FolderOf(path))) ReportLedger("The record of the last import is damaged: it cannot be taken back", path);
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the record of the last import (") + error.what() + ")", path);
  }
}

void LoadCountedLedger(const std::string& pluginFolder) {
  // Loading the ledger also loads the last-import record.
  LoadLastImport(pluginFolder);
  TCountedLedger& ledger = CountedLedger();
  ledger.Clear();
  const std::string path = CountedLedgerPath(pluginFolder);
  if (!FileExists(path)) return;
  try {
    const std::string bytes = ReadWholeFile(path);
    // A damaged file stays changed, so that the next save writes its sound lines alone.
    if (ledger.ReadBytes(bytes) == 0) return ledger.NoteSaved(ledger.Version());
    // The original bytes are kept beside it before the next save rewrites the file.
    WriteFileAtomically(path + ".damaged", bytes);
    ReportLedger("Kept the damaged import ledger as", path + ".damaged");
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to read the import ledger (") + error.what() + ")", path);
  }
}

// Live-start keys do not count: a ledger whose only changes are "live " keys gives false.
bool TCountedLedger::ImportKeysChangedSinceSaved() const {
  return std::any_of(FChanged.begin(), FChanged.end(), [](const auto& change) { return !change.first.starts_with("live "); });
}

// Adds the last-import record and the ledger to the batch; nothing reaches disk until the batch
// does, and LedgerVersion is set only when the current ledger version is covered.
TLedgerFilesAdded AddCountedLedger(const std::string& pluginFolder, AtomicFileBatch& batch) {
  TLedgerFilesAdded added;
  const TCountedLedger& ledger = CountedLedger();
  const TLastImport& lastImport = LastImport();
  // An empty record where none is written is as good as saved.
  const bool nothingToWrite = lastImport.Empty() && !lastImport.WordsUnwritten && !FileExists(LastImportPath(pluginFolder));
  // With nothing to write the record counts as added, and the batch is left untouched.
  if (lastImport.Unsaved && nothingToWrite) added.LastImport = true;
  if (lastImport.Unsaved && !nothingToWrite) {
    try {
      // A record naming words that never reached their file is not written, and Failed is set.
      if (lastImport.WordsUnwritten) throw std::runtime_error("its words could not be written");
      batch.Add(LastImportPath(pluginFolder), lastImport.Bytes());
      added.LastImport = true;
    } catch (const std::exception& error) {
      ReportLedger(std::string("Unable to write the record of the last import (") + error.what() + ")", LastImportPath(pluginFolder));
      added.Failed = true;
    }
  }
  if (!ledger.ChangedSinceSaved()) return added;
  // An empty ledger with no file on disk needs no file, and its version counts as covered.
  if (ledger.Empty() && !FileExists(CountedLedgerPath(pluginFolder))) {
    added.LedgerVersion = ledger.Version();
    return added;
  }
  try {
    batch.Add(CountedLedgerPath(pluginFolder), ledger.Bytes());
    added.LedgerVersion = ledger.Version();
  } catch (const std::exception& error) {
    ReportLedger(std::string("Unable to write the import ledger (") + error.what() + ")", CountedLedgerPath(pluginFolder));
    added.Failed = true;
  }
  return added;
}

}  // namespace lexovar
