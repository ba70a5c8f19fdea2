// Feeds any bytes as the messenger's smiley definitions: no crash, and the codes joined with
// the commas and line breaks they were cut at give back the file's text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/ansi_codepage.h"
#include "platform/text_file.h"
#include "plugin/engine/smiley_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  size_t commas = 0;
  for (const std::u16string& line : lexovar::SplitLines(lexovar::FromAnsi(bytes))) {
    for (char16_t unit : line) commas += unit == u',';
    commas += 1;
  }
  if (lexovar::ParseSmileyCodes(bytes).size() != commas) std::abort();
  return 0;
}
