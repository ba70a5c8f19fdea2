// Text files as the original platform's text lists read them.
#include "platform/text_file.h"

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

// substr clamps its length, so a piece shorter than `mark` compares unequal.
bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// UTF-16 units of the given byte order onto the end of `out`; an odd trailing byte is no unit.
void AppendUtf16(std::string_view bytes, bool bigEndian, std::u16string& out) {
  const size_t before = out.size();
  out.resize(before + bytes.size() / 2);
  char16_t* target = out.data() + before;
  // The index of each pair's high byte: in little-endian "\x41\x00", first is 0x00 and second
  // 0x41, giving U+0041.
  const int high = bigEndian ? 0 : 1;
  for (size_t i = 0; i < bytes.size() / 2; ++i) {
    const auto first = static_cast<unsigned char>(bytes[2 * i + high]);
    const auto second = static_cast<unsigned char>(bytes[2 * i + 1 - high]);
    target[i] = static_cast<char16_t>(first << 8 | second);
  }
}

}  // namespace

void TTextDecoder::Append(std::string_view bytes, bool last, std::u16string& out) {
  // `joined` holds the carried bytes and the new piece; `bytes` then views it, so FCarry can be
  // cleared and refilled safely.
  std::string joined;
  if (!FCarry.empty()) {
    joined = FCarry;
    joined += bytes;
    bytes = joined;
  }
  FCarry.clear();
  if (FEncoding == TEncoding::Unknown) {
    // The longest byte-order mark has three bytes.
    if (bytes.size() < 3 && !last) {
      FCarry = bytes;
      return;
    }
    // Sets FEncoding, so later pieces skip this step.
    bytes.remove_prefix(TakeByteOrderMark(bytes));
  }
  switch (FEncoding) {
    case TEncoding::Ansi:
      AppendFromAnsi(bytes, out);
      return;
    case TEncoding::Utf8:
      // The bytes past the count that AppendUtf8ToUtf16Replacing returns wait for the next piece.
      FCarry = bytes.substr(AppendUtf8ToUtf16Replacing(bytes, last, out));
      return;
    case TEncoding::Utf16Le:
    case TEncoding::Utf16Be:
      AppendUtf16(bytes, FEncoding == TEncoding::Utf16Be, out);
      // An odd trailing byte waits for the next piece, e.g. 5 bytes give 2 units and 1 carried; on
      // the last piece it is dropped.
      if (!last) FCarry = bytes.substr(bytes.size() & ~size_t{1});
      return;
    case TEncoding::Unknown:
      // Never reached: TakeByteOrderMark has set an encoding by now.
      return;
  }
}

size_t TTextDecoder::TakeByteOrderMark(std::string_view bytes) {
  // The comma sets the encoding and returns the mark's length.
  if (StartsWith(bytes, "\xFF\xFE")) return FEncoding = TEncoding::Utf16Le, 2;
  if (StartsWith(bytes, "\xFE\xFF")) return FEncoding = TEncoding::Utf16Be, 2;
  if (StartsWith(bytes, "\xEF\xBB\xBF")) return FEncoding = TEncoding::Utf8, 3;
  FEncoding = TEncoding::Ansi;
  return 0;
}

std::u16string DecodeText(std::string_view bytes) {
  std::u16string text;
  // One piece marked last, so nothing is left carried.
  TTextDecoder().Append(bytes, true, text);
  return text;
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
    // A CR followed by LF is one break; "a\n\rb" gives "a", "", "b". The loop ends at the text's
    // end, so a final break adds no empty line.
    start = end + (crLf ? 2 : 1);
  }
  return lines;
}

// ReadWholeFile throws when the file cannot be read.
std::vector<std::u16string> ReadTextFileLines(const std::string& path) { return SplitLines(DecodeText(ReadWholeFile(path))); }

}  // namespace lexovar
