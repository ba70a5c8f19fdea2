// The JSON chat exports are read through RapidJSON's SAX reader from a byte source, so that
// memory stays flat whatever the size of the file.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  written = 1;
  // Each byte's value as a hex digit, -1 for any other byte.
  static constexpr auto HexValues = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int digit = 0; digit < 10; ++digit) values['0' + digit] = static_cast<int8_t>(digit);
    for (int digit = 0; digit < 6; ++digit) values['a' + digit] = values['A' + digit] = static_cast<int8_t>(10 + digit);
    return values;
  }();
  // "\u00XX", a character of the first 256 (how Messenger writes every byte past ASCII), first.
  if (text.size() >= 6 && text[1] == 'u' && text[2] == '0' && text[3] == '0') {
    const int high = HexValues[static_cast<unsigned char>(text[4])], low = HexValues[static_cast<unsigned char>(text[5])];
    if ((high | low) >= 0) {
      const auto unit = static_cast<unsigned>(high << 4 | low);
      written = unit < 0x80 ? 1 : 2;
      out[0] = static_cast<char>(unit < 0x80 ? unit : 0xC0 | unit >> 6);
      out[1] = static_cast<char>(0x80 | (unit & 0x3F));
      return 6;
    }
  }
  switch (text[1]) {
    case '"':
    case '\\':
    case '/': out[0] = text[1]; return 2;
    case 'b': out[0] = '\b'; return 2;
    case 'f': out[0] = '\f'; return 2;
    case 'n': out[0] = '\n'; return 2;
    case 'r': out[0] = '\r'; return 2;
    case 't': out[0] = '\t'; return 2;
    case 'u': break;
    default: return 0;
  }
  if (text.size() < 6) return 0;
  uint32_t unit = 0;
  for (const char digit : text.substr(2, 4)) {
    const int value = HexValues[static_cast<unsigned char>(digit)];
    if (value < 0) return 0;
    unit = unit << 4 | static_cast<uint32_t>(value);
  }
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0;
  if (unit < 0x80) {
    out[0] = static_cast<char>(unit);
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

inline bool IsPlainStringByte(char byte) { return static_cast<unsigned char>(byte) >= 0x20 && byte != '"' && byte != '\\'; }

// How many bytes open `text` before the first that ends a plain stretch of a JSON string (a
// quote, a backslash or a control byte), looked at many at a time: texts are most of an export.
inline size_t PlainStringBytes(std::string_view text) {
  size_t at = 0;
#if defined(__SSE2__)
  // Sixteen at a time where the processor compares them at once (every x86-64 does).
  const __m128i quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'), control = _mm_set1_epi8(0x1F);
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    // A byte below 0x20 is its own maximum with 0x1F.
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                       _mm_cmpeq_epi8(_mm_max_epu8(bytes, control), control));
    if (const int found = _mm_movemask_epi8(stops); found != 0) return at + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    for (; at + 8 <= text.size(); at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, text.data() + at, 8);
      // A byte's high bit is set where it is zero after the XOR (a quote, a backslash) or below
      // 0x20; a borrow can only set bits above the first such byte, which is the one wanted.
      const uint64_t quote = word ^ (Ones * '"'), backslash = word ^ (Ones * '\\');
      const uint64_t found = (((quote - Ones) & ~quote) | ((backslash - Ones) & ~backslash) | ((word - Ones * 0x20) & ~word)) & Highs;
      if (found != 0) return at + static_cast<size_t>(std::countr_zero(found)) / 8;
    }
  }
  while (at < text.size() && IsPlainStringByte(text[at])) ++at;
  return at;
}

inline bool IsJsonSpace(char byte) { return byte == ' ' || byte == '\n' || byte == '\r' || byte == '\t'; }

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
    size_t at = 0;
    for (;;) {
      // Escapes come in runs (Messenger's letters), decoded into a piece of room pushed at once;
      // plain stretches between them.
      if (at < ahead.size() && ahead[at] == '\\') {
        std::array<char, 192> decoded;
        size_t used = 0, escape = 0;
        while (at < ahead.size() && ahead[at] == '\\' && used + 3 <= decoded.size()) {
          size_t written = 0;
          escape = lexovar::DecodeJsonEscape(ahead.substr(at), decoded.data() + used, written);
          if (escape == 0) break;
          used += written;
          at += escape;
        }
        if (used > 0) std::memcpy(os.Push(static_cast<rapidjson::SizeType>(used)), decoded.data(), used);
        if (escape == 0) break;
        continue;
      }
      const size_t plain = lexovar::PlainStringBytes(ahead.substr(at));
      if (plain == 0) break;
      std::memcpy(os.Push(static_cast<rapidjson::SizeType>(plain)), ahead.data() + at, plain);
      at += plain;
      // Most strings end with their first stretch, at a quote.
      if (at < ahead.size() && ahead[at] != '\\') break;
    }
    // Stopped by a quote, a control byte or an escape left to RapidJSON, or by the buffer's end.
    if (at > 0) is.Skip(at);
    if (at == 0 || at < ahead.size()) return;
  }
}

// White space between values a buffer's stretch at a time, not a byte through Peek and Take (the
// buffer's end is a zero byte, which is no space).
template <>
inline void rapidjson::SkipWhitespace(lexovar::TSourceStream& is) {
  while (lexovar::IsJsonSpace(is.Peek())) {
    const std::string_view ahead = is.Buffered();
    size_t blank = 1;
    while (blank < ahead.size() && lexovar::IsJsonSpace(ahead[blank])) ++blank;
    is.Skip(blank);
  }
}

namespace lexovar {

// The key before a value, kept in place (keys are short) and compared with a name whose length is
// known, which takes a few machine words instead of a call: every key of every message comes here.
class TJsonKey {
 public:
  void Assign(std::string_view key) {
    FLength = key.size() <= Room ? key.size() : Room + 1;
    std::memcpy(FBytes.data(), key.data(), std::min(key.size(), Room));
  }
  void Clear() { FLength = 0; }
  template <size_t Size>
  bool operator==(const char (&name)[Size]) const {
    static_assert(Size - 1 <= Room, "a name longer than a key is kept");
    return FLength == Size - 1 && std::memcmp(FBytes.data(), name, Size - 1) == 0;
  }
  // A longer key than is kept is none of the names a reader knows: empty here.
  operator std::string_view() const { return {FBytes.data(), FLength <= Room ? FLength : 0}; }

 private:
  static constexpr size_t Room = 32;
  std::array<char, Room> FBytes{};
  size_t FLength = 0;
};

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
    if (FIgnoredDepth == 0) FKey.Assign(std::string_view(text, length));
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
  TJsonKey FKey;

 private:
  Derived& Self() { return static_cast<Derived&>(*this); }
  bool Start(bool array) {
    if (FIgnoredDepth > 0 || !Self().Enter(array)) return ++FIgnoredDepth, true;
    FKey.Clear();
    return true;
  }
  bool End() {
    if (FIgnoredDepth > 0) return --FIgnoredDepth, true;
    FKey.Clear();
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
