// The settings as the INI text that the host keeps: "[Specific]", the flags Bool1..Bool10 as "1"/"0",
// the numbers Param1..Param4 in decimal, an empty line; every line followed by CR LF.
#pragma once

#include <string>
#include <string_view>

#include "plugin/settings/settings.h"

namespace lexovar {

inline constexpr std::u16string_view SettingsSection = u"Specific";

std::u16string SettingsToText(const TSettings& settings);
// Reads the text through the 8-bit code page. A missing key or a value that does not read as an
// integer ("0x10" reads as 16; "yes" does not read) gives that key's default.
TSettings SettingsFromText(std::u16string_view text);
// The text's lines after a trip through the 8-bit code page (CR LF, CR or LF end a line).
std::vector<std::u16string> LinesThroughAnsi(std::u16string_view text);

}  // namespace lexovar
