#include "platform/unicode_case.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace lexovar {

char16_t UpperUnit(char16_t unit) {
  if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
  if (U16_IS_SURROGATE(unit)) return unit;
  const UChar32 upper = u_toupper(unit);
  return upper > 0xFFFF ? unit : static_cast<char16_t>(upper);
}

std::u16string UpperUnits(std::u16string_view text) {
  std::u16string result(text);
  std::transform(result.begin(), result.end(), result.begin(), UpperUnit);
  return result;
}

bool IsAllUpperUnits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t unit) { return UpperUnit(unit) == unit; });
}

}  // namespace lexovar
