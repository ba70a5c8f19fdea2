// The reader of one binary history file held in memory: magic "YSV", two header texts that make the
// account key, then message records up to the end of the file.
#include "plugin/import/history_file_reader.h"

#include <optional>

#include "platform/utf.h"

namespace lexovar {

namespace {

constexpr std::string_view Magic = "YSV";
constexpr uint64_t MagicSkip = 41;
constexpr uint64_t RecordLeadSkip = 16;
constexpr uint64_t BeforeDirectionSkip = 4;
constexpr uint64_t BeforeLengthSkip = 4;

// A read position over the file that may pass its end (skips are not checked, reads are).
class TByteCursor {
 public:
  explicit TByteCursor(std::string_view bytes) : FBytes(bytes) {}

  uint64_t Position() const { return FPosition; }
  bool AtEnd() const { return FPosition >= FBytes.size(); }
  // True when `count` bytes remain: the position plus the count does not pass the end.
  bool Remains(uint64_t count) const { return FPosition <= FBytes.size() && count <= FBytes.size() - FPosition; }
  void Skip(uint64_t count) { FPosition += count; }
  void StepBack(uint64_t count) { FPosition -= count; }
  // The next `count` bytes; the caller has checked Remains.
  std::string_view Take(uint64_t count) {
    const std::string_view taken = FBytes.substr(FPosition, count);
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
  void Require(uint64_t count, const char* what) const {
    if (Remains(count)) return;
    throw EDamagedHistoryFile("damaged history file: " + std::string(what) + " at byte " +
                              std::to_string(FPosition) + " runs past the end of the file");
  }

 private:
  std::string_view FBytes;
  uint64_t FPosition = 0;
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

std::u16string HistoryAccountKey(std::u16string_view identifier, std::u16string_view name) {
  std::u16string key(identifier);
  key += u" - ";
  key += name;
  return key;
}

bool ReadHistoryFile(std::string_view file, uint8_t protocol, IHistoryFileSink& sink) {
  if (file.substr(0, Magic.size()) != Magic) throw EDamagedHistoryFile("damaged history file: no \"YSV\" at its start");
  TByteCursor cursor(file);
  cursor.Skip(Magic.size() + MagicSkip);
  const std::optional<std::u16string> identifier = ReadHeaderText(cursor);
  if (!identifier) return true;
  const std::optional<std::u16string> name = ReadHeaderText(cursor);
  if (!name) return true;
  const std::u16string accountKey = HistoryAccountKey(*identifier, *name);
  while (!cursor.AtEnd()) {
    const TRecord record = ReadRecord(cursor);
    if (record.Own) sink.CountOwnMessage(record.EncodedText, accountKey, protocol);
    if (!sink.RecordRead(cursor.Position())) return false;
  }
  return true;
}

}  // namespace lexovar
