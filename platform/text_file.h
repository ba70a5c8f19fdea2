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
// Splits at CR LF, CR or LF. "a\r\nb\r\n" gives {"a", "b"}; "" gives {}.
std::vector<std::u16string> SplitLines(std::u16string_view text);
// Reads a whole file and splits it; throws std::runtime_error naming the file when it cannot be read.
std::vector<std::u16string> ReadTextFileLines(const std::string& path);

}  // namespace lexovar
