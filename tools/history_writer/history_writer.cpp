// Writers of the two history formats that the import reads.
#include "tools/history_writer/history_writer.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "platform/ansi_codepage.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

// Bounds of what Record writes: the encoded text's length must fit the 2-byte length field, and a
// tag holds at most 8 bytes.
constexpr size_t MaxTextBytes = 65535;
constexpr size_t MaxTagBytes = 8;

// Writes the low `width` bytes of value, most significant first: 0x1234 with width 2 gives bytes
// 0x12 0x34, and higher bytes are dropped.
void AppendBigEndian(std::string& out, uint64_t value, int width) {
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void AppendHeaderText(std::string& out, std::string_view text) {
  AppendBigEndian(out, text.size(), 2);
  out += text;
}

// A three-byte magic and 41 bytes of 0x01, then the identifier and name, each preceded by a 2-byte
// length. HeaderLengthPastEnd declares a length of 2000 but supplies at most 10 bytes and stops
// there. HeaderTextTooLong replaces the identifier with 3001 bytes.
std::string Header(const THistoryFile& file) {
  std::string out = file.Damage == THistoryDamage::WrongMagic ? "YSW" : "YSV";
  out.append(41, '\x01');
  if (file.Damage == THistoryDamage::HeaderLengthPastEnd) {
    AppendBigEndian(out, 2000, 2);
    out += file.Identifier.substr(0, 10);
    return out;
  }
  AppendHeaderText(out, file.Damage == THistoryDamage::HeaderTextTooLong ? std::string(3001, 'x') : file.Identifier);
  AppendHeaderText(out, file.Name);
  return out;
}

// The layout is: 16 bytes of 0x02, a 2-byte tag length and the tag, 4 bytes of 0x03, the own flag
// byte, 4 bytes of 0x04, then the text length and the encoded text. Both limit checks run on the
// record's own text and tag, before any damage is applied.
std::string Record(const THistoryRecord& record, bool tagOfNine, bool textPastEnd) {
  const std::string text = EncodeForYsvDecode11(record.Text);
  if (text.size() > MaxTextBytes) throw std::invalid_argument("a message text holds at most 65,535 bytes");
  if (record.Tag.size() > MaxTagBytes) throw std::invalid_argument("a tag holds at most 8 bytes");
  // The nine-byte tag is swapped in after the size check, so it reaches the output despite the
  // 8-byte limit.
  const std::string tag = tagOfNine ? std::string(9, 't') : record.Tag;
  std::string out(16, '\x02');
  AppendBigEndian(out, tag.size(), 2);
  out += tag;
  out.append(4, '\x03');
  out += record.Own ? '\x01' : '\x00';
  out.append(4, '\x04');
  const uint64_t length = text.size() + (textPastEnd ? 1 : 0);
  // The length field takes 4 bytes when LongLength is set or the length is zero, otherwise 2. With
  // textPastEnd it claims one byte more than follows.
  AppendBigEndian(out, length, record.LongLength || length == 0 ? 4 : 2);
  out += text;
  return out;
}

}  // namespace

// Each byte b at zero-based index i becomes (255 − b − (i+1)) mod 256, and the position wraps
// every 256 bytes. Byte 65 at index 0 becomes 189. The length is unchanged.
std::string EncodeForYsvDecode11(std::string_view utf8) {
  std::string encoded(utf8);
  for (size_t index = 0; index < encoded.size(); ++index) {
    const unsigned position = static_cast<unsigned>((index + 1) & 0xFF);
    encoded[index] = static_cast<char>((255u - static_cast<unsigned char>(encoded[index]) - position) & 0xFF);
  }
  return encoded;
}

// Damage that targets a record is applied only to the last record, so with no records
// TagLengthNine and TextLengthPastEnd change nothing. HeaderLengthPastEnd returns the header
// alone.
std::string WriteHistoryFile(const THistoryFile& file) {
  std::string out = Header(file);
  if (file.Damage == THistoryDamage::HeaderLengthPastEnd) return out;
  for (size_t index = 0; index < file.Records.size(); ++index) {
    const bool last = index + 1 == file.Records.size();
    out += Record(file.Records[index], last && file.Damage == THistoryDamage::TagLengthNine,
                  last && file.Damage == THistoryDamage::TextLengthPastEnd);
  }
  // Appends the first half of an extra complete record, so the file ends partway through that
  // record.
  if (file.Damage == THistoryDamage::TruncatedRecord) {
    const std::string whole = Record(THistoryRecord{true, "cut short", "", false}, false, false);
    out += whole.substr(0, whole.size() / 2);
  }
  return out;
}

namespace {

// Ansi text is converted by ToAnsi with no byte order mark. UTF-8 and both UTF-16 forms are
// prefixed with their byte order mark.
std::string Encode(std::u16string_view text, TTextEncoding encoding) {
  std::string out;
  switch (encoding) {
    case TTextEncoding::Ansi:
      return ToAnsi(text);
    case TTextEncoding::Utf8:
      return "\xEF\xBB\xBF" + Utf16ToUtf8(text);
    case TTextEncoding::Utf16Le:
    case TTextEncoding::Utf16Be: {
      const bool little = encoding == TTextEncoding::Utf16Le;
      out = little ? "\xFF\xFE" : "\xFE\xFF";
      // Each UTF-16 unit is split into two bytes: 0x042F gives 2F 04 in little-endian and 04 2F in
      // big-endian.
      for (const char16_t unit : text) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        out += little ? low : high;
        out += little ? high : low;
      }
      return out;
    }
  }
  return out;
}

}  // namespace

// Every line, the last one included, is followed by LineBreak. Each block is its own/other marker
// line, then its header, then its message lines. The whole text is encoded once at the end.
std::string WriteTextHistory(const TTextHistory& history) {
  std::u16string text;
  const auto line = [&](std::u16string_view content) {
    text += content;
    text += history.LineBreak;
  };
  for (const std::u16string& preamble : history.Preamble) line(preamble);
  for (const TTextBlock& block : history.Blocks) {
    line(block.Own ? OwnBlockMarkerLine : OtherBlockMarkerLine);
    line(block.Header);
    for (const std::u16string& message : block.Lines) line(message);
  }
  return Encode(text, history.Encoding);
}

namespace {

constexpr std::u16string_view Words[] = {
    u"привет", u"как", u"дела", u"хорошо", u"спасибо", u"сегодня", u"завтра", u"работа", u"дом", u"встреча",
    u"Москва", u"погода", u"отлично", u"думаю", u"надо", u"можно", u"время", u"вечером", u"письмо", u"проект",
    u"hello", u"how", u"are", u"you", u"fine", u"thanks", u"today", u"tomorrow", u"meeting", u"project",
    u"weather", u"great", u"think", u"should", u"could", u"evening", u"letter", u"work", u"home", u"London",
    u"ICQ", u"2007", u"ok", u"да", u"нет", u"я", u"ты", u"мы", u"the", u"and"};
constexpr std::u16string_view Endings[] = {u"", u"", u"", u",", u".", u"!", u"?", u" :)"};

std::u16string Number(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes, TDemoSummary& summary) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
  ++summary.Files;
  summary.Bytes += bytes.size();
}

// The first file takes FirstFileMessages when that is positive; otherwise a random 20–1200 is
// drawn. The result never exceeds the messages still to write. A random value is drawn only when
// needed, so setting FirstFileMessages shifts the generator sequence for every later file.
uint64_t FileMessages(TDemoConversation& conversation, const TDemoOptions& options, uint64_t fileIndex, uint64_t written) {
  const uint64_t wanted = fileIndex == 0 && options.FirstFileMessages > 0 ? options.FirstFileMessages
                                                                         : conversation.Between(20, 1200);
  return std::min<uint64_t>(wanted, options.Messages - written);
}

constexpr const char* HistoryPrefixes[] = {"InfICQ", "InfICQ2", "Jabber", "JabberQIP", "MRA", "History"};
constexpr std::u16string_view Contacts[] = {u"Анна", u"Bob", u"Сергей Петров", u"Mary (work)", u"Олег"};

}  // namespace

TDemoConversation::TDemoConversation(uint32_t seed) : FRandom(seed) {}

// The bounds are inclusive: Between(1, 100) returns 1 through 100.
uint32_t TDemoConversation::Between(uint32_t low, uint32_t high) {
  return low + static_cast<uint32_t>(FRandom() % (high - low + 1));
}

bool TDemoConversation::Chance(uint32_t percent) { return Between(1, 100) <= percent; }

std::u16string TDemoConversation::Message() {
  std::u16string text;
  const uint32_t words = Between(2, 14);
  for (uint32_t index = 0; index < words; ++index) {
    if (index > 0) text += u' ';
    text += Words[Between(0, std::size(Words) - 1)];
    text += Endings[Between(0, std::size(Endings) - 1)];
  }
  return text;
}

// Hour 10–23 and minute 10–59 need no padding. The month 1–9 follows a literal "0", so it always
// prints as two digits. The day is 1–28 and unpadded.
std::u16string TDemoConversation::Header(std::u16string_view name) {
  return std::u16string(name) + u" (" + Number(Between(10, 23)) + u":" + Number(Between(10, 59)) + u":00 " +
         Number(Between(1, 28)) + u"/0" + Number(Between(1, 9)) + u"/2007)";
}

TDemoSummary WriteDemoHistoryFolder(const std::string& folder, const TDemoOptions& options) {
  TDemoConversation conversation(options.Seed);
  TDemoSummary summary;
  for (uint64_t written = 0, fileIndex = 0; written < options.Messages; ++fileIndex) {
    const std::string prefix = HistoryPrefixes[fileIndex % std::size(HistoryPrefixes)];
    // File indexes 3, 7, 11, … go under Archive/ with the .ahf extension. The "History" prefix
    // takes no underscore before the number.
    const bool archived = fileIndex % 4 == 3;
    const std::string name = (archived ? "Archive/" : "") + prefix + (prefix == "History" ? "" : "_") +
                             std::to_string(100000 + fileIndex) + (archived ? ".ahf" : ".ysv");
    THistoryFile file;
    file.Identifier = std::to_string(100000 + fileIndex);
    file.Name = Utf16ToUtf8(Contacts[fileIndex % std::size(Contacts)]);
    const uint64_t messages = FileMessages(conversation, options, fileIndex, written);
    for (uint64_t index = 0; index < messages; ++index) {
      THistoryRecord record;
      record.Own = conversation.Chance(55);
      record.Text = Utf16ToUtf8(conversation.Message());
      // A tag of 0–8 bytes, within Record's 8-byte limit.
      record.Tag = std::string(conversation.Between(0, 8), 'g');
      record.LongLength = conversation.Chance(30);
      summary.OwnMessages += record.Own ? 1 : 0;
      file.Records.push_back(std::move(record));
    }
    written += messages;
    WriteFile(std::filesystem::path(folder) / name, WriteHistoryFile(file), summary);
  }
  return summary;
}

// Files cycle through two ANSI, one UTF-8 and one UTF-16LE encoding, and are named from 200000
// upward. Each block holds one to three generated lines and counts as one message.
TDemoSummary WriteDemoTextFolder(const std::string& folder, const TDemoOptions& options) {
  constexpr TTextEncoding Encodings[] = {TTextEncoding::Ansi, TTextEncoding::Ansi, TTextEncoding::Utf8,
                                         TTextEncoding::Utf16Le};
  TDemoConversation conversation(options.Seed);
  TDemoSummary summary;
  for (uint64_t written = 0, fileIndex = 0; written < options.Messages; ++fileIndex) {
    TTextHistory history;
    history.Encoding = Encodings[fileIndex % std::size(Encodings)];
    history.Preamble = {u"QIP2005 history"};
    const std::u16string contact(Contacts[fileIndex % std::size(Contacts)]);
    const uint64_t messages = FileMessages(conversation, options, fileIndex, written);
    for (uint64_t index = 0; index < messages; ++index) {
      TTextBlock block;
      block.Own = conversation.Chance(55);
      block.Header = conversation.Header(block.Own ? u"Me" : std::u16string_view(contact));
      const uint32_t lines = conversation.Between(1, 3);
      for (uint32_t line = 0; line < lines; ++line) block.Lines.push_back(conversation.Message());
      summary.OwnMessages += block.Own ? 1 : 0;
      history.Blocks.push_back(std::move(block));
    }
    written += messages;
    WriteFile(std::filesystem::path(folder) / (std::to_string(200000 + fileIndex) + ".txt"), WriteTextHistory(history),
              summary);
  }
  return summary;
}

}  // namespace lexovar
