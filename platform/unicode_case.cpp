// The one-to-one upper-case mapping of a single UTF-16 unit (ICU u_toupper on the unit; surrogates
// and non-letters unchanged).
#include "platform/unicode_case.h"

#include <algorithm>
#include <array>

#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace lexovar {

namespace {

char16_t LibraryUpperUnit(char16_t unit) {
  if (U16_IS_SURROGATE(unit)) return unit;
  const UChar32 upper = u_toupper(unit);
  return upper > 0xFFFF ? unit : static_cast<char16_t>(upper);
}

// Latin, Greek and Cyrillic, what nearly every word starts with, without a library call.
constexpr size_t TabledUnits = 0x800;

const std::array<char16_t, TabledUnits>& UpperTable() {
  static const std::array<char16_t, TabledUnits> table = [] {
    std::array<char16_t, TabledUnits> units{};
    for (size_t unit = 0; unit < TabledUnits; ++unit) units[unit] = LibraryUpperUnit(static_cast<char16_t>(unit));
    return units;
  }();
  return table;
}

}  // namespace

char16_t UpperUnit(char16_t unit) {
  if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 0x20) : unit;
  return unit < TabledUnits ? UpperTable()[unit] : LibraryUpperUnit(unit);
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
