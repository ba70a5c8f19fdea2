// The word store on disk: FFolder + "base/" + protocol name + "/" + account key + ".dat", one file
// per account, UTF-16LE with FF FE, one "word=count" line per word, each ending with CR LF.
#include "plugin/store/store_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "platform/ansi_codepage.h"
#include "platform/atomic_file_batch.h"
#include "platform/open_file.h"
#include "platform/content_digest.h"
#include "platform/file_lock.h"
#include "platform/files.h"
#include "platform/text_file.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/import_claim.h"
#include "plugin/store/profile_sharing.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr char16_t ByteOrderMark = 0xFEFF;

// Writes UTF-16 units as little-endian bytes at `out`; returns the end.
char* PutUnits(char* out, std::u16string_view units) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(out, units.data(), units.size() * sizeof(char16_t));
    return out + units.size() * sizeof(char16_t);
  }
  for (char16_t unit : units) {
    *out++ = static_cast<char>(unit & 0xFF);
    *out++ = static_cast<char>(unit >> 8);
  }
  return out;
}

// "=", the count in decimal, CR LF: at most this many units.
constexpr size_t MaxLineTail = 14;

// Writes the line's tail at the end of `buffer`; returns it.
std::u16string_view LineTail(int32_t count, char16_t (&buffer)[MaxLineTail]) {
  char16_t* end = buffer + MaxLineTail;
  char16_t* start = end;
  *--start = u'\n';
  *--start = u'\r';
  int64_t value = count;
  uint64_t magnitude = value < 0 ? static_cast<uint64_t>(-value) : static_cast<uint64_t>(value);
  do {
    *--start = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--start = u'-';
  *--start = u'=';
  return std::u16string_view(start, static_cast<size_t>(end - start));
}

class Descriptor {
 public:
  explicit Descriptor(int descriptor) : FDescriptor(descriptor) {}
  ~Descriptor() {
    if (FDescriptor >= 0) ::close(FDescriptor);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int Get() const { return FDescriptor; }

 private:
  int FDescriptor;
};

// Reads exactly `size` bytes.
void ReadAll(int descriptor, unsigned char* bytes, size_t size) {
  while (size > 0) {
    ssize_t count = ::read(descriptor, bytes, size);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) throw std::runtime_error(count == 0 ? "the file ended early" : std::strerror(errno));
    bytes += count;
    size -= static_cast<size_t>(count);
  }
}

// A name that is not UTF-8 is still shown, byte by byte in the code page.
std::u16string PathText(const std::string& path) { return Utf8ToUtf16(path).value_or(FromAnsi(path)); }

// Lines of one file named in the log; a file of garbage adds one line for the rest.
constexpr size_t MaxReportedLines = 20;

void ReportSkippedLine(std::string_view fileName, size_t lineNumber) {
  ReportErrorQuietly(FormatText(u"Skipped line %d of the store file \"%s\": it holds no valid count",
                                {IntToText(static_cast<int64_t>(lineNumber)), PathText(std::string(fileName))}));
}

void ReportMoreSkippedLines(std::string_view fileName, size_t lines) {
  ReportErrorQuietly(FormatText(u"Skipped %d more lines of the store file \"%s\" that hold no valid count",
                                {IntToText(static_cast<int64_t>(lines)), PathText(std::string(fileName))}));
}

OwnedText Own(std::u16string_view text) {
  OwnedText owned{std::unique_ptr<char16_t[]>(new char16_t[text.size()]), text.size()};
  std::copy(text.begin(), text.end(), owned.Units.get());
  return owned;
}

// Up to nine digits cannot overflow: the common count is read here, anything else (a sign, a
// long or a damaged count) by ParseInt32.
bool ReadCount(std::u16string_view digits, int32_t& count) {
  if (digits.empty() || digits.size() > 9) return ParseInt32(digits, count);
  int32_t value = 0;
  for (char16_t unit : digits) {
    if (unit < u'0' || unit > u'9') return ParseInt32(digits, count);
    value = value * 10 + (unit - u'0');
  }
  count = value;
  return true;
}

// Finds the units that end a word or a line ("=", CR, LF) 64 at a time, as one bit per unit,
// so that the parse visits those units alone rather than every letter of every word.
class LineMarks {
 public:
  explicit LineMarks(std::u16string_view text) : FText(text), FMarks(MarksOf(text.substr(0, BlockUnits))) {}

  // The position of the first "=", CR or LF at or after `from`, or the text's size. `from`
  // never goes back between calls.
  size_t Next(size_t from) {
    if (from < FBlock + BlockUnits) {
      const uint64_t marks = FMarks >> (from - FBlock);
      if (marks != 0) return from + static_cast<size_t>(std::countr_zero(marks));
      from = FBlock + BlockUnits;
    }
    return NextInLaterBlocks(from);
  }

 private:
  static constexpr size_t BlockUnits = 64;

  static bool IsMark(char16_t unit) { return unit == u'=' || unit == u'\r' || unit == u'\n'; }

  // Bit i is set when units[i] is a mark; `units` holds at most 64 units.
  static uint64_t MarksOf(std::u16string_view units) {
#if defined(__SSE2__)
    if (units.size() == BlockUnits) {
      const __m128i equals = _mm_set1_epi16(u'='), cr = _mm_set1_epi16(u'\r'), lf = _mm_set1_epi16(u'\n');
      auto marksOfEight = [&](size_t at) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units.data() + at));
        return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(eight, equals), _mm_cmpeq_epi16(eight, cr)), _mm_cmpeq_epi16(eight, lf));
      };
      uint64_t marks = 0;
      for (size_t at = 0; at < BlockUnits; at += 16) {
        // Packing two sets of eight 16-bit results gives one byte, hence one bit, per unit.
        const auto sixteen = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(marksOfEight(at), marksOfEight(at + 8))));
        marks |= uint64_t{sixteen} << at;
      }
      return marks;
    }
#endif
    uint64_t marks = 0;
    for (size_t at = 0; at < units.size(); ++at) marks |= uint64_t{IsMark(units[at])} << at;
    return marks;
  }

  size_t NextInLaterBlocks(size_t from) {
    for (; from < FText.size(); from = FBlock + BlockUnits) {
      FBlock = from / BlockUnits * BlockUnits;
      FMarks = MarksOf(FText.substr(FBlock, BlockUnits));
      const uint64_t marks = FMarks >> (from - FBlock);
      if (marks != 0) return from + static_cast<size_t>(std::countr_zero(marks));
    }
    return FText.size();
  }

  std::u16string_view FText;
  // The marks of the 64 units from FBlock on.
  size_t FBlock = 0;
  uint64_t FMarks;
};

using StoreLines = std::vector<WordTable::TWordCount>;

// Reads a store file's lines (the text without its byte-order mark) into `lines`; returns the
// number of lines skipped as damaged.
size_t ParseStoreText(std::u16string_view text, StoreLines& lines, std::string_view fileName) {
  lines.clear();
  LineMarks marks(text);
  size_t lineNumber = 0;
  size_t skipped = 0;
  size_t position = 0;
  while (position < text.size()) {
    ++lineNumber;
    // The word ends at the first mark; the line at the first CR or LF from there.
    const size_t equals = marks.Next(position);
    size_t end = equals;
    while (end < text.size() && text[end] == u'=') end = marks.Next(end + 1);
    int32_t count = 0;
    // Plain views rather than substr: every position here lies within the text.
    if (equals < end && ReadCount(std::u16string_view(text.data() + equals + 1, end - equals - 1), count)) {
      lines.push_back({std::u16string_view(text.data() + position, equals - position), count});
    } else if (++skipped <= MaxReportedLines) {
      ReportSkippedLine(fileName, lineNumber);
    }
    if (end == text.size()) break;
    position = end + 1;
    if (text[end] == u'\r' && position < text.size() && text[position] == u'\n') ++position;
  }
  if (skipped > MaxReportedLines) ReportMoreSkippedLines(fileName, skipped - MaxReportedLines);
  return skipped;
}

// A buffer of units holding `size` bytes of a store file.
OwnedText ByteBuffer(size_t size) {
  return {std::unique_ptr<char16_t[]>(new char16_t[(size + 1) / 2]), (size + 1) / 2};
}

// Reads the lines of a store file's bytes (held in `raw`) into the table. UTF-16LE, the
// store's own format, becomes the table's word pool as it is, so the words are not copied;
// other encodings go through the platform's text decoder. Returns the lines skipped as damaged.
// `lines` is a buffer reused from file to file.
size_t ReadStoreBytesInto(OwnedText raw, size_t size, WordTable& words, StoreLines& lines, std::string_view fileName) {
  auto* bytes = reinterpret_cast<unsigned char*>(raw.Units.get());
  size_t start = 0;
  if (size % 2 == 0 && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    if constexpr (std::endian::native != std::endian::little) {
      for (size_t unit = 0; unit < raw.Length; ++unit) raw.Units[unit] = static_cast<char16_t>((raw.Units[unit] >> 8) | (raw.Units[unit] << 8));
    }
    start = 1;
  } else {
    raw = Own(DecodeText(std::string_view(reinterpret_cast<const char*>(bytes), size)));
  }
  std::u16string_view text = words.AdoptText(std::move(raw)).substr(start);
  const size_t skipped = ParseStoreText(text, lines, fileName);
  words.SetAll(lines);
  return skipped;
}

// A protocol folder held open through its load: each file is opened relative to it, which
// spares the kernel walking the whole path again for every file.
struct LoadFolder {
  std::string Path;
  Descriptor Handle;
  // The descriptor and the name to open a file of the folder by; the whole path when the folder
  // itself could not be opened.
  std::pair<int, const char*> Place(const std::string& name, const std::string& path) const {
    return Handle.Get() >= 0 ? std::pair(Handle.Get(), name.c_str()) : std::pair(AT_FDCWD, path.c_str());
  }
};

// Buffers the load reuses from file to file, to spare allocations for each.
struct LoadBuffers {
  std::string Path;
  StoreLines Lines;
};

void ReportFileFailure(std::u16string_view what, const std::string& path, const char* reason) {
  ReportErrorQuietly(FormatText(u"%s \"%s\": %s", {what, PathText(path), Utf8ToUtf16OrEmpty(reason)}));
}

// A file beside `path` named after it with `suffix`, shortened where that name would not fit.
std::string SideFilePath(const std::string& path, const std::string& suffix) {
  const std::string folder = FolderOf(path);
  return folder + FittingFileName(std::string_view(path).substr(folder.size()), suffix);
}

// The next save writes the account without its damaged lines; the file as it was is kept
// beside it (once), so that nothing the user had is lost for good.
void KeepDamagedCopy(const std::string& path) {
  const std::string copy = SideFilePath(path, ".damaged");
  if (FileExists(copy)) return;
  try {
    WriteFileAtomically(copy, ReadWholeFile(path));
    ReportFileFailure(u"Kept the damaged store file as", copy, "its valid lines are loaded");
  } catch (const std::exception& error) {
    ReportFileFailure(u"Unable to keep a copy of the damaged store file", path, error.what());
  }
}


// True when the bytes hold a line that no line break ends (a byte-order mark alone holds none).
bool EndsInsideALine(std::string_view bytes) {
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (bytes.size() <= (utf16 ? 2u : bytes.starts_with("\xEF\xBB\xBF") ? 3u : 0u)) return false;
  if (!utf16) return bytes.back() != '\n' && bytes.back() != '\r';
  if (bytes.size() % 2 != 0) return true;
  const std::string_view last = bytes.substr(bytes.size() - 2);
  const char unit = bytes.starts_with("\xFF\xFE") ? (last[1] == 0 ? last[0] : 0) : (last[0] == 0 ? last[1] : 0);
  return unit != '\n' && unit != '\r';
}

size_t ReadStoreFile(const LoadFolder& folder, const std::string& name, LoadBuffers& buffers, WordTable& words) {
  const std::string& path = buffers.Path;
  const auto [at, place] = folder.Place(name, path);
  // Non-blocking, so that a pipe named like a store file cannot hang the load.
  Descriptor file(::openat(at, place, O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0) throw std::runtime_error(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) throw std::runtime_error("not a regular file");
  auto size = static_cast<size_t>(info.st_size);
  OwnedText raw = ByteBuffer(size);
  ReadAll(file.Get(), reinterpret_cast<unsigned char*>(raw.Units.get()), size);
  const bool cutShort = EndsInsideALine(std::string_view(reinterpret_cast<const char*>(raw.Units.get()), size));
  const size_t damagedLines = ReadStoreBytesInto(std::move(raw), size, words, buffers.Lines, path);
  // Every save ends each line: a file that does not may have been cut short, its last count with it.
  if (cutShort) ReportFileFailure(u"The store file ends inside its last line, as a file cut short does", path, "its words are loaded as they are");
  return damagedLines;
}

// A store file that cannot be read creates no account; a word counted later for that account
// would make the next save replace the file. Moved aside under a new name, it stays as it is.
void SetAsideUnreadable(const std::string& path) {
  for (int attempt = 1; attempt <= 100; ++attempt) {
    const std::string aside = SideFilePath(path, ".unreadable" + (attempt == 1 ? "" : "-" + std::to_string(attempt)));
    if (FileExists(aside)) continue;
    if (::rename(path.c_str(), aside.c_str()) != 0) break;
    ReportFileFailure(u"Moved the unreadable store file to", aside, "the next save writes a new one");
    return;
  }
  ReportFileFailure(u"Unable to move the unreadable store file aside", path, "the next save may replace it");
}

void LoadStoreFile(uint8_t protocol, const LoadFolder& folder, const std::string& name, LoadBuffers& buffers) {
  const std::string& path = buffers.Path.assign(folder.Path).append(name);
  std::optional<std::u16string> key = Utf8ToUtf16(std::string_view(name).substr(0, name.rfind('.')));
  if (!key) {
    ReportFileFailure(u"Skipped the store file", path, "its name is not UTF-8");
    return;
  }
  WordTable words;
  try {
    const size_t damagedLines = ReadStoreFile(folder, name, buffers, words);
    words.NoteSaved(words.Version());
    // A damaged file stays due, so that the next save writes its sound lines alone.
    if (damagedLines > 0) {
      KeepDamagedCopy(path);
      words.MarkChanged();
    }
    NoteFileAsOurs(path);
  } catch (const std::exception& error) {
    ReportFileFailure(u"Unable to read the store file", path, error.what());
    SetAsideUnreadable(path);
    return;
  }
  // The names come in ascending order: the end of the table is where most accounts go.
  AccountTable& accounts = EnsureAccountTable(protocol);
  accounts.insert_or_assign(accounts.end(), std::move(*key), std::move(words));
}

// A table written into a save, with the version written: once its file is in place, the table
// is known to be saved as it was then.
struct SavedTable {
  std::string Path;
  WordTable* Words;
  uint64_t Version;
  uint8_t Protocol;
  std::u16string_view Key;
  uint64_t Digest;
};

TStoreSaveCompanion* Companion = nullptr;

// False when a file of the protocol could not be put into the batch (logged).
bool SaveProtocol(uint8_t protocol, const std::string& folder, AccountTable& accounts, AtomicFileBatch& batch, std::vector<SavedTable>& saved) {
  const bool anyChanged = std::any_of(accounts.begin(), accounts.end(), [](const auto& account) { return account.second.ChangedSinceSaved(); });
  if (!anyChanged) return true;
  if (!CreateDirectories(folder)) {
    ReportFileFailure(u"Unable to create the store folder", folder, "the stores of this protocol are not saved");
    return false;
  }
  bool complete = true;
  for (auto& [key, words] : accounts) {
    if (!words.ChangedSinceSaved()) continue;
    std::string path = folder + StoreFileName(key);
    try {
      std::string bytes = StoreFileBytes(words);
      const uint64_t digest = Companion != nullptr ? StoreFileDigest(bytes) : 0;
      batch.Add(path, std::move(bytes));
      saved.push_back({std::move(path), &words, words.Version(), protocol, key, digest});
    } catch (const std::exception& error) {
      ReportFileFailure(u"Unable to write the store file", path, error.what());
      complete = false;
    }
  }
  return complete;
}

// A save's list of renames, there only while it renames.
std::string SaveJournal(const std::string& base) { return base + ".saving"; }

}  // namespace

// Taking it finishes first the renames of a program killed while saving, so that all its files
// are new, not some.

std::optional<TFileLock> LockProfile(const std::string& base) {
  std::optional<TFileLock> lock;
  try {
    lock.emplace(base);
    FinishInterruptedCommit(SaveJournal(base));
  } catch (const std::exception& error) {
    ReportFileFailure(u"Unable to lock the store folder", base, error.what());
  }
  return lock;
}

namespace {

// The ledger another program wrote since this one read or wrote it, with this one's own keys
// set again on it; true when it was written by another.
bool RebaseLedgerIfWrittenByOthers(const std::string& pluginFolder) {
  const std::string ledger = CountedLedgerPath(pluginFolder);
  if (!WrittenByOthers(ledger)) return false;
  try {
    RebaseLedgerOnFile(ledger);
  } catch (const std::exception& error) {
    ReportFileFailure(u"Unable to read again the import ledger", ledger, error.what());
  }
  return true;
}

// Tables changed here whose files another program wrote since: its counts, with ours again on
// them. A file that cannot be read now keeps the table as it is: ours is what the save writes.
void RebaseOnFilesWrittenByOthers(const std::string& pluginFolder) {
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    if (!ProtocolStores()[protocol]) continue;
    const std::string folder = ProtocolFolder(pluginFolder, protocol);
    for (auto& [key, words] : *ProtocolStores()[protocol]) {
      if (!words.ChangedSinceSaved()) continue;
      const std::string path = folder + StoreFileName(key);
      if (!WrittenByOthers(path)) continue;
      try {
        RebaseOnStoreFile(words, path);
      } catch (const std::exception& error) {
        ReportFileFailure(u"Unable to read again the store file", path, error.what());
      }
    }
  }
  if (CountedLedger().ChangedSinceSaved()) RebaseLedgerIfWrittenByOthers(pluginFolder);
}

}  // namespace

void SetStoreSaveCompanion(TStoreSaveCompanion* companion) { Companion = companion; }
TStoreSaveCompanion* StoreSaveCompanion() { return Companion; }

uint64_t StoreFileDigest(std::string_view bytes) {
  TContentDigest digest;
  digest.Add(bytes);
  return digest.Value();
}

std::string BaseFolder(const std::string& pluginFolder) { return pluginFolder + "base/"; }

std::string ProtocolFolder(const std::string& pluginFolder, uint8_t protocol) {
  return BaseFolder(pluginFolder) + Utf16ToUtf8(ProtocolName(protocol)) + "/";
}

std::string StoreFileName(std::u16string_view accountKey) {
  return Utf16ToUtf8(StripFileNameChars(accountKey)) + std::string(StoreFileExtension);
}

std::string StoreFileBytes(const WordTable& words) {
  auto entries = words.InOrder();
  size_t units = 1;
  for (const auto& entry : entries) units += entry.first.size() + MaxLineTail;
  std::string bytes(units * sizeof(char16_t), '\0');
  char* out = PutUnits(bytes.data(), std::u16string_view(&ByteOrderMark, 1));
  char16_t tail[MaxLineTail];
  for (const auto& [word, count] : entries) {
    out = PutUnits(out, word);
    out = PutUnits(out, LineTail(count, tail));
  }
  bytes.resize(static_cast<size_t>(out - bytes.data()));
  return bytes;
}

void ReadStoreBytes(std::string_view bytes, WordTable& words, std::string_view fileName) {
  OwnedText raw = ByteBuffer(bytes.size());
  std::memcpy(raw.Units.get(), bytes.data(), bytes.size());
  StoreLines lines;
  ReadStoreBytesInto(std::move(raw), bytes.size(), words, lines, fileName);
}

void LoadStores(const std::string& pluginFolder) {
  std::string base = BaseFolder(pluginFolder);
  if (!DirectoryExists(base)) {
    ReportErrorQuietly(u"Base directory does not exists.");
    CreateDirectoryOneLevel(base);
  }
  const std::optional<TFileLock> lock = LockProfile(base);
  StartFileNotes();
  LoadBuffers buffers;
  // Saves write their temporaries under the lock: one found now was left by a program killed in a save.
  if (lock) RemoveTemporariesOfEndedPrograms(base);
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    std::string folderPath = ProtocolFolder(pluginFolder, protocol);
    if (lock) RemoveTemporariesOfEndedPrograms(folderPath);
    std::vector<std::string> names = ListFiles(folderPath, "*" + std::string(StoreFileExtension));
    if (names.empty()) continue;
    // UTF-8 byte order is the order of the keys (but for the rare characters past the
    // surrogates, and shortened names), so most accounts are inserted at the end rather than
    // searched for.
    std::sort(names.begin(), names.end());
    const LoadFolder folder{folderPath, Descriptor(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    for (const std::string& name : names) LoadStoreFile(protocol, folder, name, buffers);
  }
  LoadCountedLedger(pluginFolder);
  NoteFileAsOurs(CountedLedgerPath(pluginFolder));
}

bool ReloadStoresWrittenByOthers(const std::string& pluginFolder) {
  const std::string base = BaseFolder(pluginFolder);
  if (!DirectoryExists(base)) return false;
  const std::optional<TFileLock> lock = LockProfile(base);
  bool read = false;
  LoadBuffers buffers;
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    const std::string folderPath = ProtocolFolder(pluginFolder, protocol);
    const LoadFolder folder{folderPath, Descriptor(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))};
    for (const std::string& name : ListFiles(folderPath, "*" + std::string(StoreFileExtension))) {
      const std::string path = folderPath + name;
      if (!WrittenByOthers(path)) continue;
      read = true;
      const std::optional<std::u16string> key = Utf8ToUtf16(std::string_view(name).substr(0, name.rfind('.')));
      WordTable* words = key ? FindAccount(protocol, *key) : nullptr;
      if (words == nullptr) {
        LoadStoreFile(protocol, folder, name, buffers);
        continue;
      }
      try {
        RebaseOnStoreFile(*words, path);
      } catch (const std::exception& error) {
        ReportFileFailure(u"Unable to read again the store file", path, error.what());
      }
    }
  }
  return RebaseLedgerIfWrittenByOthers(pluginFolder) || read;
}

bool SaveStores(const std::string& pluginFolder) {
  const std::string base = BaseFolder(pluginFolder);
  CreateDirectories(base);
  const std::optional<TFileLock> lock = LockProfile(base);
  // A running import sets its ledger keys now: before the choice of reading the ledger again.
  CountedLedger().BeforeSave();
  RebaseOnFilesWrittenByOthers(pluginFolder);
  AtomicFileBatch batch;
  std::vector<SavedTable> saved;
  bool complete = true;
  for (uint8_t protocol = 0; protocol < ProtocolCount; ++protocol) {
    const auto& accounts = ProtocolStores()[protocol];
    if (accounts) complete = SaveProtocol(protocol, ProtocolFolder(pluginFolder, protocol), *accounts, batch, saved) && complete;
  }
  const bool importRecords = LastImport().Unsaved || CountedLedger().ImportKeysChangedSinceSaved();
  const TLedgerFilesAdded ledgerFiles = AddCountedLedger(pluginFolder, batch);
  // What an import counted and the records that say so go to disk together or not at all: one
  // without the other would have the next import count twice, or an undo take back the wrong
  // import. Live counts alone go on to the files that can be written.
  if (ledgerFiles.Failed || (!complete && importRecords)) {
    ReportErrorQuietly(u"Nothing was saved, so that the counts and the import ledger stay in step; the next save tries again.");
    return false;
  }
  std::vector<TSavedAccountFile> files;
  for (const SavedTable& table : saved) files.push_back({table.Protocol, table.Key, table.Digest, false});
  if (Companion != nullptr) Companion->BeforeReplace(files);
  std::unordered_set<std::string> failed;
  batch.Commit(
      [&failed](const std::string& path, const std::string& message) {
        ReportFileFailure(u"Unable to write the store file", path, message.c_str());
        failed.insert(path);
      },
      SaveJournal(base));
  // A file that could not be replaced keeps its table changed: the next save tries again.
  const auto written = [&failed](const std::string& path) { return !failed.contains(path); };
  for (size_t index = 0; index < saved.size(); ++index) {
    files[index].Written = written(saved[index].Path);
    if (!files[index].Written) continue;
    saved[index].Words->NoteSaved(saved[index].Version);
    NoteFileAsOurs(saved[index].Path);
  }
  if (Companion != nullptr) Companion->AfterReplace(files);
  if (ledgerFiles.LedgerVersion && written(CountedLedgerPath(pluginFolder))) {
    CountedLedger().NoteSaved(*ledgerFiles.LedgerVersion);
    NoteFileAsOurs(CountedLedgerPath(pluginFolder));
  }
  if (ledgerFiles.LastImport && written(LastImportPath(pluginFolder))) {
    LastImport().Unsaved = false;
    RemoveImportWordsFilesLeft();
  }
  if (!complete || !failed.empty()) return false;
  LetImportClaimGoAfterSave();
  return true;
}

}  // namespace lexovar
