// The plug-in's fourteen settings and its pattern list, and their home in the host's options
// record: an INI text with the section "Specific", the patterns text and the version text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/host_api.h"

namespace lexovar {

// Fields named after their keys. A new plug-in object has every field false or 0.
struct TSettings {
  bool Bool1 = false;   // add the button to chat and conference windows
  bool Bool2 = false;   // statistics: show-more mode (else show-first)
  bool Bool3 = false;   // ignore short words
  bool Bool4 = false;   // autosave
  bool Bool5 = false;   // ignore numbers
  bool Bool6 = false;   // ignore words in capitals
  bool Bool7 = false;   // ignore quoted lines
  bool Bool8 = false;   // apply the user's regular expressions
  bool Bool9 = false;   // special replacement by the first group
  bool Bool10 = false;  // auto-open the clicked account
  int32_t Param1 = 0;   // show-first N
  int32_t Param2 = 0;   // show-more M
  int32_t Param3 = 0;   // short-word length limit
  int32_t Param4 = 0;   // autosave period in minutes

  // Bool1 true, Bool4 true, Bool10 true, Param1 100, Param3 3, Param4 10, the rest false or 0.
  static TSettings Defaults();
  bool operator==(const TSettings&) const = default;
};

// The user's patterns, one a line; present exactly while Bool8 is on.
using TPatternList = std::vector<std::u16string>;

}  // namespace lexovar
