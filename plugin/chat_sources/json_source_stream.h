// The JSON chat exports are read through RapidJSON's SAX reader from a byte source, so that
// memory stays flat whatever the size of the file.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "plugin/chat_sources/byte_source.h"

namespace lexovar {

// A RapidJSON input stream over a byte source, with a buffer of its own.
class TSourceStream {
 public:
  using Ch = char;

  explicit TSourceStream(IByteSource& source) : FSource(source) { Fill(); }

  // The buffer ends in a zero byte, so that reading one needs a single test.
  Ch Peek() const { return *FCurrent; }
  Ch Take() {
    const Ch unit = *FCurrent;
    if (++FCurrent >= FEnd) Fill();
    return unit;
  }
  // The bytes read ahead in the buffer, and a step over `count` > 0 of them: for the fast
  // copying of strings below.
  std::string_view Buffered() const { return {FCurrent, static_cast<size_t>(FEnd - FCurrent)}; }
  void Skip(size_t count) {
    FCurrent += count;
    if (FCurrent >= FEnd) Fill();
  }
  size_t Tell() const { return FConsumed + static_cast<size_t>(FCurrent - FBuffer.data()); }
  uint64_t SourcePosition() const { return FSource.Position(); }

  // Never written to: RapidJSON needs the names only for in-place parsing.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  void Fill() {
    FConsumed += static_cast<size_t>(FEnd - FBuffer.data());
    const size_t read = FSource.Read(FBuffer.data(), FBuffer.size() - 1);
    FCurrent = FBuffer.data();
    FEnd = FBuffer.data() + read;
    FBuffer[read] = '\0';
  }

  IByteSource& FSource;
  std::array<char, (1 << 16) + 1> FBuffer;  // filled before it is read
  const char* FCurrent = FBuffer.data();
  const char* FEnd = FBuffer.data();
  size_t FConsumed = 0;
};

// The UTF-8 of an escape that opens `text` ("\n", "\u00e9" ...) into `out` (room for three
// bytes); how many bytes of `text` it took, 0 for an escape left to RapidJSON: a surrogate, one
// cut by the buffer's end, or a wrong one, whose error RapidJSON reports.
[[gnu::always_inline]] inline size_t DecodeJsonEscape(std::string_view text, char* out, size_t& written) {
  if (text.size() < 2 || text[0] != '\\') return 0;
  constexpr std::string_view Escaped = "\"\\/bfnrt", Meant = "\"\\/\b\f\n\r\t";
  if (const size_t simple = Escaped.find(text[1]); simple != std::string_view::npos) {
    out[0] = Meant[simple];
    written = 1;
    return 2;
  }
  if (text[1] != 'u' || text.size() < 6) return 0;
  uint32_t unit = 0;
  for (const char digit : text.substr(2, 4)) {
    const int value = digit >= '0' && digit <= '9' ? digit - '0'
                      : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                      : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                     : -1;
    if (value < 0) return 0;
    unit = unit << 4 | static_cast<uint32_t>(value);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
    written = 1;
  } else if (unit < 0x800) {
    out[0] = static_cast<char>(0xC0 | unit >> 6);
    out[1] = static_cast<char>(0x80 | (unit & 0x3F));
    written = 2;
  } else {
    out[0] = static_cast<char>(0xE0 | unit >> 12);
    out[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (unit & 0x3F));
    written = 3;
  }
  return 6;
}

}  // namespace lexovar

// RapidJSON copies a string one byte at a time through the stream's Peek and Take unless the
// stream has a fast copy of the stretch up to the next quote, backslash or control byte, as its
// own memory streams have: this is that copy for the byte source's buffer, which also decodes
// the escapes that lie whole in the buffer (Messenger writes every letter past ASCII as one).
template <>
template <>
inline void rapidjson::Reader::ScanCopyUnescapedString(lexovar::TSourceStream& is, rapidjson::Reader::StackStream<char>& os) {
  for (;;) {
    const std::string_view ahead = is.Buffered();
    size_t plain = 0;
    while (plain < ahead.size() && static_cast<unsigned char>(ahead[plain]) >= 0x20 && ahead[plain] != '"' && ahead[plain] != '\\') {
      ++plain;
    }
    if (plain > 0) {
      std::memcpy(os.Push(static_cast<rapidjson::SizeType>(plain)), ahead.data(), plain);
      is.Skip(plain);
      continue;
    }
    char decoded[3];
    size_t written = 0;
    const size_t escape = lexovar::DecodeJsonEscape(ahead, decoded, written);
    if (escape == 0) return;
    char* target = static_cast<char*>(os.Push(static_cast<rapidjson::SizeType>(written)));
    for (size_t unit = 0; unit < written; ++unit) target[unit] = decoded[unit];
    is.Skip(escape);
  }
}

namespace lexovar {

// A SAX handler that passes over every value outside the roles its reader knows: `Derived` has
// `bool Enter(bool array)` (true when it takes the value as a role, after which Leave() follows
// at its end) and `void Scalar(std::string_view text)` for strings and numbers (read as text) of
// a role; FKey is the key before the value.
template <typename Derived>
class TJsonRoleHandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Derived> {
 public:
  bool StartObject() { return Start(false); }
  bool StartArray() { return Start(true); }
  bool EndObject(rapidjson::SizeType) { return End(); }
  bool EndArray(rapidjson::SizeType) { return End(); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (FIgnoredDepth == 0) FKey.assign(text, length);
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) { return Value(std::string_view(text, length)); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) { return Value(std::string_view(text, length)); }
  bool Bool(bool value) { return FIgnoredDepth > 0 || Self().Flag(value); }
  bool Null() { return true; }
  // Booleans of a role; passed over unless the reader wants them.
  bool Flag(bool) { return true; }

 protected:
  bool Ignoring() const { return FIgnoredDepth > 0; }
  std::string FKey;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  bool Start(bool array) {
    if (FIgnoredDepth > 0 || !Self().Enter(array)) return ++FIgnoredDepth, true;
    FKey.clear();
    return true;
  }
  bool End() {
    if (FIgnoredDepth > 0) return --FIgnoredDepth, true;
    FKey.clear();
    return Self().Leave();
  }
  bool Value(std::string_view text) {
    if (FIgnoredDepth == 0) Self().Scalar(text);
    return true;
  }

  uint64_t FIgnoredDepth = 0;
};

// Parses the whole source into the handler; false when the handler stopped it (`stopped`), and
// EDamagedExport naming the byte where JSON breaks off.
template <typename THandler, unsigned Flags = 0>
bool ParseJsonSource(TSourceStream& stream, THandler& handler, bool (THandler::*stopped)() const) {
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<rapidjson::kParseIterativeFlag | Flags>(stream, handler);
  if ((handler.*stopped)()) return false;
  if (result.IsError()) {
    throw EDamagedExport(std::string("not JSON from byte ") + std::to_string(result.Offset()) + ": " +
                         rapidjson::GetParseError_En(result.Code()));
  }
  return true;
}

}  // namespace lexovar
