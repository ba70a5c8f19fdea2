// Text files as the original platform's text lists read them: a leading FF FE is UTF-16LE,
// FE FF UTF-16BE, EF BB BF UTF-8 (ill-formed sequences become U+FFFD); otherwise the bytes are
// ANSI code-page text. Lines end at CR LF, CR or LF; a final line break adds no empty line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lexovar {

// The text of a file's bytes, without its byte-order mark.
std::u16string DecodeText(std::string_view bytes);

// DecodeText for a file read in pieces: the first piece's byte-order mark tells the encoding,
// and a character (or UTF-16 unit) that a piece's end cuts is decoded with the next piece. The
// pieces decoded in turn give the same text as DecodeText of the whole.
class TTextDecoder {
 public:
  // Appends the text of the file's next piece to `out`; `last` marks the file's final piece.
  void Append(std::string_view bytes, bool last, std::u16string& out);

 private:
  enum class TEncoding { Unknown, Ansi, Utf8, Utf16Le, Utf16Be };
  // Tells the encoding from the text's first bytes; the length of the mark.
  size_t TakeByteOrderMark(std::string_view bytes);

  TEncoding FEncoding = TEncoding::Unknown;
  std::string FCarry;  // the bytes of a character that the last piece cut
};
// Splits at CR LF, CR or LF. "a\r\nb\r\n" gives {"a", "b"}; "" gives {}.
std::vector<std::u16string> SplitLines(std::u16string_view text);
// Reads a whole file and splits it; throws std::runtime_error naming the file when it cannot be read.
std::vector<std::u16string> ReadTextFileLines(const std::string& path);

}  // namespace lexovar
