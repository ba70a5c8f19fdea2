// The one-to-one upper-case mapping of a single UTF-16 unit (ICU u_toupper on the unit;
// surrogates and non-letters unchanged). Used for a word's first letter and the capitals filter.
#pragma once

#include <string>
#include <string_view>

namespace lexovar {

char16_t UpperUnit(char16_t unit);
// Every unit upper-cased by UpperUnit.
std::u16string UpperUnits(std::u16string_view text);
// True when every unit equals its UpperUnit (no allocation).
bool IsAllUpperUnits(std::u16string_view text);

}  // namespace lexovar
