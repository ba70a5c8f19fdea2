#include "plugin/engine/utf8_to_ansi.h"

#include <array>

#include "platform/ansi_codepage.h"

namespace lexovar {

namespace {

// Cyrillic, the common case of a non-ASCII letter, without a call per letter.
constexpr char32_t CyrillicFirst = 0x400;

const std::array<char, 256>& CyrillicBytes() {
  static const std::array<char, 256> bytes = [] {
    std::array<char, 256> table{};
    for (char32_t unit = 0; unit < table.size(); ++unit) table[unit] = ToAnsiChar(static_cast<char16_t>(CyrillicFirst + unit));
    return table;
  }();
  return bytes;
}

char AnsiOfCodePoint(char32_t codePoint) {
  if (codePoint - CyrillicFirst < 256) return CyrillicBytes()[codePoint - CyrillicFirst];
  return codePoint > 0xFFFF ? '?' : ToAnsiChar(static_cast<char16_t>(codePoint));
}

}  // namespace

void AppendAnsiOfUtf8(std::string_view utf8, std::string& out) {
  size_t written = out.size();
  out.resize(written + utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    unsigned char lead = static_cast<unsigned char>(utf8[i]);
    if (lead < 0x80) {
      out[written++] = static_cast<char>(lead);
      ++i;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < utf8.size(); ++k) {
      codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    }
    out[written++] = AnsiOfCodePoint(codePoint);
    i += length;
  }
  out.resize(written);
}

}  // namespace lexovar
