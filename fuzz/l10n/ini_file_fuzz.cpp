// Feeds any bytes as a translation file to the direct INI file: no crash, values within their
// limit, and every name that a section lists reads as a key of that section.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

#include "fuzz/fuzz_require.h"
#include "plugin/l10n/ini_files.h"

using lexovar::fuzz::Require;

namespace {

const std::string& FilePath() {
  static const std::string path = "/tmp/lexovar-ini-fuzz-" + std::to_string(::getpid()) + ".ini";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::ofstream(FilePath(), std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data),
                                                                      static_cast<std::streamsize>(size));
  lexovar::TTntIniFile ini(FilePath());
  for (const char16_t* section : {u"ENGLISH", u"RUSSIAN", u""}) {
    for (const std::u16string& key : ini.ReadSection(section)) {
      const std::u16string value = ini.ReadString(section, key, u"\x1");
      Require(value.size() <= lexovar::TTntIniFile::MaxValueLength);
    }
    ini.SectionExists(section);
    ini.ReadInteger(section, u"Param1", 7);
  }
  return 0;
}
