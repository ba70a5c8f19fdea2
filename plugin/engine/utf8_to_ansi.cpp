// UTF-8 straight to the 8-bit code page, for texts that the pattern steps leave in UTF-8: the same
// bytes as converting to UTF-16 and then to the code page, without the UTF-16 text between.
#include "plugin/engine/utf8_to_ansi.h"

#include "platform/ansi_codepage.h"

namespace lexovar {

void AppendAnsiOfUtf8(std::string_view utf8, std::string& out) {
  const size_t before = out.size();
  out.resize(before + utf8.size());
  // Through plain pointers: writes through a char pointer would make the compiler reload the
  // string's fields for every byte.
  char* const start = out.data() + before;
  char* target = start;
  // Every character of one to three UTF-8 bytes, without a call per character.
  const char* const unitBytes = AnsiByteTable();
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const size_t size = utf8.size();
  size_t i = 0;
  while (i < size) {
    const unsigned char lead = bytes[i];
    if (lead < 0x80) {
      *target++ = static_cast<char>(lead);
      ++i;
      continue;
    }
    if (lead < 0xE0 && i + 1 < size) {
      *target++ = unitBytes[(lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F)];
      i += 2;
      continue;
    }
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    char32_t codePoint = lead & (0x7F >> length);
    for (size_t k = 1; k < length && i + k < size; ++k) codePoint = (codePoint << 6) | (bytes[i + k] & 0x3F);
    *target++ = codePoint > 0xFFFF ? '?' : unitBytes[codePoint];
    i += length;
  }
  out.resize(before + static_cast<size_t>(target - start));
}

}  // namespace lexovar
