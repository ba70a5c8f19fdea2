// Comparing the version texts that the options record keeps ("2.2.0").
#include "plugin/settings/version_compare.h"

#include <cstdint>
#include <string>

#include "platform/utf.h"
#include "plugin/common/texts.h"

namespace lexovar {

namespace {

// Head holds the first two parts as one decimal number and Tail the third part: "2.0.2" gives Head
// 2.0 and Tail 2.
struct Version {
  long double Head;
  int32_t Tail;
};

bool AllDigits(std::u16string_view text) {
  for (char16_t unit : text) {
    if (unit < u'0' || unit > u'9') return false;
  }
  return true;
}

// Callers pass text that AllDigits has accepted; an empty text gives 0.
long double DecimalValue(std::u16string_view digits) {
  long double value = 0;
  for (char16_t unit : digits) value = value * 10 + (unit - u'0');
  return value;
}

[[noreturn]] void ThrowInvalidVersion(std::u16string_view text) {
  throw std::invalid_argument("'" + Utf16ToUtf8(text) + "' is not a valid version");
}

Version ReadVersion(std::u16string_view text) {
  size_t first = text.find(u'.');
  // The second dot is searched for only after a first one, so a text with fewer than two dots
  // throws.
  size_t second = first == std::u16string_view::npos ? first : text.find(u'.', first + 1);
  if (second == std::u16string_view::npos) ThrowInvalidVersion(text);
  std::u16string_view whole = text.substr(0, first);
  std::u16string_view fraction = text.substr(first + 1, second - first - 1);
  Version version{};
  // The fraction may be empty: "2..5" gives head 2 (fraction value 0, scale 1) and tail 5.
  bool headIsNumber = !whole.empty() && AllDigits(whole) && AllDigits(fraction);
  if (!headIsNumber || !ParseInt32(text.substr(second + 1), version.Tail)) ThrowInvalidVersion(text);
  long double scale = 1;
  for (size_t digit = 0; digit < fraction.size(); ++digit) scale *= 10;
  // For "2.10.0": whole 2, fraction 10, scale 100, so Head is 2 + 10/100 = 2.1, the same head as
  // "2.1.0".
  version.Head = DecimalValue(whole) + DecimalValue(fraction) / scale;
  return version;
}

}  // namespace

bool IsOlderVersion(std::u16string_view a, std::u16string_view b) {
  // An empty a is tested first, so two empty texts give true and neither is parsed.
  if (a.empty()) return true;
  if (b.empty()) return false;
  Version older = ReadVersion(a);
  Version newer = ReadVersion(b);
  return older.Head < newer.Head || (older.Head == newer.Head && older.Tail < newer.Tail);
}

}  // namespace lexovar
