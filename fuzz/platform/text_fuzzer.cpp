// Feeds any bytes to the text file decoding, the line splitting and the UTF-8 decoders: no crash,
// no line holds a line break, and strict UTF-8 decoding is exact wherever it succeeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "platform/ansi_codepage.h"
#include "platform/text_file.h"
#include "platform/utf.h"

using lexovar::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::u16string text = lexovar::DecodeText(bytes);
  size_t units = 0;
  for (const std::u16string& line : lexovar::SplitLines(text)) {
    Require(line.find_first_of(u"\r\n") == std::u16string::npos);
    units += line.size();
  }
  Require(units <= text.size());
  Require(lexovar::ToAnsi(text).size() <= text.size());

  const std::u16string replaced = lexovar::Utf8ToUtf16Replacing(bytes);
  if (const auto strict = lexovar::Utf8ToUtf16(bytes)) {
    Require(*strict == replaced);
    Require(lexovar::Utf16ToUtf8(*strict) == bytes);
  } else {
    Require(replaced.find(u'\uFFFD') != std::u16string::npos);
  }
  return 0;
}
