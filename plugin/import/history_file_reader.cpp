// The reader of one binary history file, read in blocks: magic "YSV", two header texts that make
// the account key, then message records up to the end of the file.
#include "plugin/import/history_file_reader.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/utf.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr std::string_view Magic = "YSV";
constexpr uint64_t MagicSkip = 41;
constexpr uint64_t RecordLeadSkip = 16;
constexpr uint64_t BeforeDirectionSkip = 4;
constexpr uint64_t BeforeLengthSkip = 4;

// A read position over the file that may pass its end (skips are not checked, reads are). Bytes
// come from the source block by block, and the end of the file is known once the source has none
// left; the bytes of the record being read stay held until the next record starts, so a text
// taken from it is one piece of memory.
class TByteCursor {
 public:
  TByteCursor(IByteSource& source, size_t blockBytes) : FSource(source), FBlockBytes(std::max<size_t>(blockBytes, 1)) {}

  uint64_t Position() const { return FPosition; }
  bool AtEnd() { return !Remains(1); }
  // True when `count` bytes remain: the position plus the count does not pass the end.
  bool Remains(uint64_t count) { return Hold(FPosition + count); }
  void Skip(uint64_t count) { FPosition += count; }
  void StepBack(uint64_t count) { FPosition -= count; }
  // The bytes before the position are no longer needed: a record starts here.
  void StartRecord() { FKeepFrom = FPosition; }
  // The bytes from the record's start to the position, valid until the next record starts.
  std::string_view RecordBytes() const {
    return std::string_view(FHeld.get() + (FKeepFrom - FHeldStart), FPosition - FKeepFrom);
  }
  // The next `count` bytes, valid until the next record starts; the caller has checked Remains.
  std::string_view Take(uint64_t count) {
    const std::string_view taken(FHeld.get() + (FPosition - FHeldStart), count);
    FPosition += count;
    return taken;
  }
  uint64_t TakeBigEndian(uint64_t width) {
    uint64_t value = 0;
    for (const char byte : Take(width)) value = (value << 8) | static_cast<unsigned char>(byte);
    return value;
  }
  // A checked big-endian read: throws naming `what` when the field runs past the end.
  uint64_t ReadBigEndian(uint64_t width, const char* what) {
    Require(width, what);
    return TakeBigEndian(width);
  }
  void Require(uint64_t count, const char* what) {
    if (Remains(count)) return;
    throw EDamagedHistoryFile("damaged history file: " + std::string(what) + " at byte " +
                              std::to_string(FPosition) + " runs past the end of the file");
  }

 private:
  uint64_t HeldEnd() const { return FHeldStart + FHeldBytes; }

  // Reads on until the file's bytes before `end` are held, after dropping those before the
  // record; false when the file ends first.
  bool Hold(uint64_t end) {
    if (end <= HeldEnd()) return true;
    if (FEnded) return false;
    const size_t dropped = static_cast<size_t>(std::min<uint64_t>(FKeepFrom - FHeldStart, FHeldBytes));
    if (dropped > 0) std::memmove(FHeld.get(), FHeld.get() + dropped, FHeldBytes - dropped);
    FHeldStart += dropped;
    FHeldBytes -= dropped;
    while (HeldEnd() < end) {
      MakeRoom(FHeldBytes + FBlockBytes);
      const size_t read = FSource.Read(FHeld.get() + FHeldBytes, FBlockBytes);
      FEnded = read == 0;
      if (FEnded) return false;
      FHeldBytes += read;
    }
    return true;
  }

  // Room for two blocks, grown only for a record that does not fit beside a block.
  void MakeRoom(size_t bytes) {
    if (bytes <= FCapacity) return;
    const size_t capacity = std::max({bytes, 2 * FCapacity, 2 * FBlockBytes});
    std::unique_ptr<char[]> held = std::make_unique_for_overwrite<char[]>(capacity);
    if (FHeldBytes > 0) std::memcpy(held.get(), FHeld.get(), FHeldBytes);
    FHeld = std::move(held);
    FCapacity = capacity;
  }

  IByteSource& FSource;
  const size_t FBlockBytes;
  uint64_t FPosition = 0;
  uint64_t FKeepFrom = 0;
  std::unique_ptr<char[]> FHeld;
  size_t FCapacity = 0;
  uint64_t FHeldStart = 0;  // the file position of FHeld[0]
  size_t FHeldBytes = 0;
  bool FEnded = false;
};

// A header text: cut at its first zero byte, UTF-8; ill-formed text is empty.
std::u16string HeaderText(std::string_view bytes) { return Utf8ToUtf16OrEmpty(bytes.substr(0, bytes.find('\0'))); }

// One header text, or nothing when the file ends inside it (then no record follows).
std::optional<std::u16string> ReadHeaderText(TByteCursor& cursor) {
  if (!cursor.Remains(2)) return std::nullopt;
  const uint64_t length = cursor.TakeBigEndian(2);
  if (length > MaxHeaderTextBytes) {
    throw EDamagedHistoryFile("damaged history file: header text of " + std::to_string(length) +
                              " bytes (more than 3000) at byte " + std::to_string(cursor.Position() - 2));
  }
  if (!cursor.Remains(length)) return std::nullopt;
  return HeaderText(cursor.Take(length));
}

struct TRecord {
  bool Own = false;
  std::string_view EncodedText;
};

TRecord ReadRecord(TByteCursor& cursor) {
  cursor.StartRecord();
  cursor.Skip(RecordLeadSkip);
  const uint64_t tagLength = cursor.ReadBigEndian(2, "tag length");
  cursor.Require(tagLength, "tag");
  if (tagLength > MaxTagBytes) {
    throw EDamagedHistoryFile("damaged history file: tag of " + std::to_string(tagLength) +
                              " bytes (more than 8) at byte " + std::to_string(cursor.Position() - 2));
  }
  cursor.Skip(tagLength + BeforeDirectionSkip);
  TRecord record;
  record.Own = cursor.ReadBigEndian(1, "direction byte") != 0;
  cursor.Skip(BeforeLengthSkip);
  uint64_t textLength = cursor.ReadBigEndian(2, "text length");
  if (textLength == 0) {
    cursor.StepBack(2);
    textLength = cursor.ReadBigEndian(4, "long text length");
  }
  cursor.Require(textLength, "message text");
  record.EncodedText = cursor.Take(textLength);
  return record;
}

}  // namespace

bool ReadHistoryFile(IByteSource& source, uint8_t protocol, IHistoryFileSink& sink, size_t blockBytes) {
  TByteCursor cursor(source, blockBytes);
  if (!cursor.Remains(Magic.size()) || cursor.Take(Magic.size()) != Magic) {
    throw EDamagedHistoryFile("damaged history file: no \"YSV\" at its start");
  }
  cursor.Skip(MagicSkip);
  const std::optional<std::u16string> identifier = ReadHeaderText(cursor);
  if (!identifier) return true;
  const std::optional<std::u16string> name = ReadHeaderText(cursor);
  if (!name) return true;
  const std::u16string accountKey = ChatAccountKey(*identifier, *name);
  sink.HeaderRead(accountKey);
  while (!cursor.AtEnd()) {
    const TRecord record = ReadRecord(cursor);
    if (record.Own) sink.CountOwnMessage(record.EncodedText, accountKey, protocol);
    if (!sink.RecordRead(cursor.Position(), cursor.RecordBytes())) return false;
  }
  return true;
}

bool ReadHistoryFile(std::string_view file, uint8_t protocol, IHistoryFileSink& sink) {
  TMemoryByteSource source(file);
  return ReadHistoryFile(source, protocol, sink);
}

}  // namespace lexovar
