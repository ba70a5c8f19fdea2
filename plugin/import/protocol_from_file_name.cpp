// The protocol of a history file, read from the prefix of its name.
#include "plugin/import/protocol_from_file_name.h"

#include <string>

#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

bool IsDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The table holds ASCII prefixes only, so ASCII lower-casing finds every entry and cannot turn
// some other letter into one.
char16_t AsciiLower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

}  // namespace

uint8_t ProtocolFromFileName(std::u16string_view fileName) {
  const size_t underscore = fileName.find(u'_');
  if (underscore == std::u16string_view::npos || underscore == 0) return 0;
  std::u16string_view prefix = fileName.substr(0, underscore);
  while (!prefix.empty() && IsDigit(prefix.back())) prefix.remove_suffix(1);
  if (prefix.empty()) return 0;
  std::u16string lower(prefix);
  for (char16_t& unit : lower) unit = AsciiLower(unit);
  return ProtocolFromFilePrefix(lower);
}

}  // namespace lexovar
