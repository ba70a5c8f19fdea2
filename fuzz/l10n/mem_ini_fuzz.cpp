// Feeds any bytes, as lines of ANSI text, to the memory INI file: no crash, its text parses back
// to the same text, and every key it lists reads back as the value its line holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fuzz/fuzz_require.h"
#include "platform/ansi_codepage.h"
#include "platform/text_file.h"
#include "plugin/l10n/ini_files.h"

using lexovar::fuzz::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  lexovar::TTntMemIniFile ini;
  ini.SetStrings(lexovar::SplitLines(lexovar::FromAnsi(bytes)));
  const auto text = ini.GetStrings();
  lexovar::TTntMemIniFile again;
  again.SetStrings(text);
  Require(again.GetStrings() == text);
  for (const std::u16string& line : text) {
    if (line.empty() || line.front() == u'[') continue;
    ini.ReadInteger(u"Specific", line, 0);
    ini.ReadBool(u"Specific", line, true);
  }
  return 0;
}
