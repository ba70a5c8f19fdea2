// Writers of the two history formats that the import reads: binary history files (magic "YSV",
// two header texts, message records; big-endian integers; texts encoded for YSVDecode11) and
// plain-text histories (marker lines, headers, own and other blocks). Tests, benchmarks and
// the demo make their folders with it; damaged variants are written on request.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// The bytes that YSVDecode11 turns back into `utf8`: b = 255 - c - k (mod 256), k from 1.
std::string EncodeForYsvDecode11(std::string_view utf8);

enum class THistoryDamage {
  None,
  WrongMagic,           // "YSW" in place of "YSV"
  HeaderLengthPastEnd,  // the identifier's length claims more bytes than the file holds
  HeaderTextTooLong,    // an identifier of 3001 bytes
  TagLengthNine,        // the last record has a 9-byte tag
  TextLengthPastEnd,    // the last record's text length is one more than the bytes that follow
  TruncatedRecord,      // half a record after the last one
};

struct THistoryRecord {
  bool Own = true;          // direction byte nonzero: a message the user sent
  std::string Text;         // UTF-8 (or any bytes), encoded on writing; at most 65,535 bytes
  std::string Tag;          // 0 to 8 bytes
  bool LongLength = false;  // the 4-byte length form (always taken for an empty text)
};

struct THistoryFile {
  std::string Identifier;  // UTF-8 header texts
  std::string Name;
  std::vector<THistoryRecord> Records;
  THistoryDamage Damage = THistoryDamage::None;
};

// The file's bytes. Throws std::invalid_argument for a text over 65,535 bytes or a tag over 8.
std::string WriteHistoryFile(const THistoryFile& file);

// The marker lines that open a block of the user's own messages and of received ones.
inline constexpr std::u16string_view OwnBlockMarkerLine = u"-------------------------------------->-";
inline constexpr std::u16string_view OtherBlockMarkerLine = u"--------------------------------------<-";

enum class TTextEncoding { Ansi, Utf8, Utf16Le, Utf16Be };

struct TTextBlock {
  bool Own = true;
  std::u16string Header;  // "Name (12:00:00 1/01/2007)"
  std::vector<std::u16string> Lines;
};

struct TTextHistory {
  std::vector<std::u16string> Preamble;  // lines before the first marker
  std::vector<TTextBlock> Blocks;
  TTextEncoding Encoding = TTextEncoding::Ansi;
  std::u16string LineBreak = u"\r\n";
};

// The file's bytes, with the byte-order mark of its encoding (none for ANSI).
std::string WriteTextHistory(const TTextHistory& history);

// Generated messages in Russian and English, the same for the same seed.
class TDemoConversation {
 public:
  explicit TDemoConversation(uint32_t seed);
  uint32_t Between(uint32_t low, uint32_t high);
  bool Chance(uint32_t percent);
  std::u16string Message();
  // A text-history block header: "Name (12:00:00 1/01/2007)".
  std::u16string Header(std::u16string_view name);

 private:
  std::mt19937 FRandom;
};

// A demo or benchmark folder of generated conversations in Russian and English.
struct TDemoOptions {
  uint64_t Messages = 2000;  // messages over all files
  uint32_t Seed = 1;
  uint64_t FirstFileMessages = 0;  // a large first file when nonzero; the others hold 20 to 1200
};

struct TDemoSummary {
  uint64_t Files = 0;
  uint64_t Bytes = 0;
  uint64_t OwnMessages = 0;
};

// History files of every protocol prefix (and one without a protocol), some in "Archive/" as
// "*.ahf", with texts in both length forms, tags and both directions.
TDemoSummary WriteDemoHistoryFolder(const std::string& folder, const TDemoOptions& options);
// Text histories in the code page, UTF-8 and UTF-16.
TDemoSummary WriteDemoTextFolder(const std::string& folder, const TDemoOptions& options);

}  // namespace lexovar
