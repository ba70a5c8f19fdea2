// The system's single-byte ANSI code page: Windows-1251.
#include "platform/ansi_codepage.h"

#include <array>

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace lexovar {

namespace {

// Windows-1251, bytes 0x80 to 0xBF, from the public Unicode mapping. 0xC0 to 0xFF are U+0410 to
// U+044F. The mapping leaves 0x98 undefined; U+0098 stands there so that every byte round-trips.
constexpr std::array<char16_t, 64> UpperHalf = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 0x88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 0x98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // 0xA0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // 0xA8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // 0xB0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // 0xB8
};

constexpr std::array<char16_t, 256> MakeByteToUnit() {
  std::array<char16_t, 256> table{};
  for (unsigned byte = 0; byte < 0x80; ++byte) table[byte] = static_cast<char16_t>(byte);
  for (unsigned byte = 0x80; byte < 0xC0; ++byte) table[byte] = UpperHalf[byte - 0x80];
  for (unsigned byte = 0xC0; byte < 0x100; ++byte) table[byte] = static_cast<char16_t>(0x0410 + byte - 0xC0);
  return table;
}

constexpr std::array<char16_t, 256> ByteToUnit = MakeByteToUnit();

// Typographic characters that the page lacks, with the nearest one it has. Spaces of every
// width fit a blank (below).
struct Fit {
  char16_t unit;
  char byte;
};
constexpr Fit TypographicFits[] = {
    {0x2010, '-'},    {0x2011, '-'},    {0x2012, '-'},  {0x2212, '-'},  {0x2015, '\x97'}, {0x201B, '\x91'},
    {0x201F, '\x93'}, {0x2032, '\''},   {0x2033, '"'},  {0x2044, '/'},  {0x2024, '.'},
};

bool IsSpace(UChar32 codePoint) { return u_charType(codePoint) == U_SPACE_SEPARATOR; }
bool IsMark(UChar32 codePoint) { return (U_GET_GC_MASK(codePoint) & U_GC_M_MASK) != 0; }
bool IsLetter(UChar32 codePoint) { return (U_GET_GC_MASK(codePoint) & U_GC_L_MASK) != 0; }

// A letter whose canonical decomposition is a letter of the page followed only by combining
// marks ("é" is "e" and an acute accent) fits that letter. Symbols stay out: "≠" is "=" with an
// overlay, and "=" would say the opposite.
char FitByDecomposition(const std::array<char, 65536>& table, char16_t unit) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  UChar decomposition[32];
  const int32_t length = unorm2_getDecomposition(nfd, unit, decomposition, 32, &status);
  if (U_FAILURE(status) || length <= 0) return '?';
  int32_t offset = 0;
  UChar32 base;
  U16_NEXT(decomposition, offset, length, base);
  if (base > 0xFFFF || !IsLetter(base)) return '?';
  while (offset < length) {
    UChar32 mark;
    U16_NEXT(decomposition, offset, length, mark);
    if (!IsMark(mark)) return '?';
  }
  return table[base];
}

struct UnitToByteTable {
  std::array<char, 65536> bytes;

  UnitToByteTable() {
    bytes.fill('?');
    for (unsigned byte = 0; byte < 256; ++byte) bytes[ByteToUnit[byte]] = static_cast<char>(byte);
    for (const Fit& fit : TypographicFits) bytes[fit.unit] = fit.byte;
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
      if (bytes[unit] != '?' || U16_IS_SURROGATE(unit)) continue;
      bytes[unit] = IsSpace(unit) ? ' ' : FitByDecomposition(bytes, static_cast<char16_t>(unit));
    }
  }
};

const std::array<char, 65536>& UnitToByte() {
  static const UnitToByteTable table;
  return table.bytes;
}

// Calls `emit` with the byte of each character of `text`; a surrogate pair is one character.
template <typename Emit>
void ForEachAnsiByte(std::u16string_view text, Emit emit) {
  const std::array<char, 65536>& table = UnitToByte();
  const size_t size = text.size();
  for (size_t i = 0; i < size; ++i) {
    const char16_t unit = text[i];
    if (U16_IS_LEAD(unit) && i + 1 < size && U16_IS_TRAIL(text[i + 1])) ++i;
    emit(table[unit]);
  }
}

// Upper case within the page: a letter whose capital the page also holds maps to that capital.
struct UpperTable {
  std::array<unsigned char, 256> bytes;

  UpperTable() {
    const std::array<char, 65536>& table = UnitToByte();
    for (unsigned byte = 0; byte < 256; ++byte) {
      bytes[byte] = static_cast<unsigned char>(byte);
      const UChar32 upper = u_toupper(ByteToUnit[byte]);
      if (upper > 0xFFFF) continue;
      const auto upperByte = static_cast<unsigned char>(table[upper]);
      if (ByteToUnit[upperByte] == upper) bytes[byte] = upperByte;
    }
  }
};

}  // namespace

char ToAnsiChar(char16_t unit) { return UnitToByte()[unit]; }

const char* AnsiByteTable() { return UnitToByte().data(); }

std::string ToAnsi(std::u16string_view text) {
  std::string result;
  AppendAnsi(text, result);
  return result;
}

void AppendAnsi(std::u16string_view text, std::string& out) {
  // No character gives more than one byte: room for all, cut to length at the end.
  const size_t before = out.size();
  out.resize(before + text.size());
  char* target = out.data() + before;
  ForEachAnsiByte(text, [&target](char byte) { *target++ = byte; });
  out.resize(static_cast<size_t>(target - out.data()));
}

std::u16string FromAnsi(std::string_view bytes) {
  std::u16string result;
  AppendFromAnsi(bytes, result);
  return result;
}

void AppendFromAnsi(std::string_view bytes, std::u16string& out) {
  const size_t before = out.size();
  out.resize(before + bytes.size());
  char16_t* target = out.data() + before;
  for (size_t i = 0; i < bytes.size(); ++i) target[i] = ByteToUnit[static_cast<unsigned char>(bytes[i])];
}

char16_t FromAnsiChar(unsigned char byte) { return ByteToUnit[byte]; }

std::u16string ThroughAnsi(std::u16string_view text) {
  std::u16string result;
  result.reserve(text.size());
  ForEachAnsiByte(text, [&result](char byte) { result.push_back(ByteToUnit[static_cast<unsigned char>(byte)]); });
  return result;
}

const unsigned char* AnsiUpperTable() {
  static const UpperTable table;
  return table.bytes.data();
}

unsigned char AnsiUpper(unsigned char byte) { return AnsiUpperTable()[byte]; }

}  // namespace lexovar
