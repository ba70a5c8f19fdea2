#include "platform/text_file.h"

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// UTF-16 units of the given byte order; an odd trailing byte is no unit and is dropped.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string text(bytes.size() / 2, u'\0');
  const int high = bigEndian ? 0 : 1;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    text[i] = static_cast<char16_t>(first << 8 | second);
  }
  return text;
}

}  // namespace

std::u16string DecodeText(std::string_view bytes) {
  if (StartsWith(bytes, "\xFF\xFE")) return DecodeUtf16(bytes.substr(2), false);
  if (StartsWith(bytes, "\xFE\xFF")) return DecodeUtf16(bytes.substr(2), true);
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return Utf8ToUtf16Replacing(bytes.substr(3));
  return FromAnsi(bytes);
}

std::vector<std::u16string> SplitLines(std::u16string_view text) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    const bool crLf = text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n';
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

std::vector<std::u16string> ReadTextFileLines(const std::string& path) { return SplitLines(DecodeText(ReadWholeFile(path))); }

}  // namespace lexovar
