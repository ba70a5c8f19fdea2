// Texts and helpers shared by every part of the plug-in.
#include "plugin/common/texts.h"

#include <limits>

namespace lexovar {

std::u16string IntToText(int64_t value) {
  char16_t buffer[24];
  char16_t* end = buffer + 24;
  char16_t* p = end;
  // Negated in unsigned arithmetic so that the lowest int64 value works: its magnitude 2^63 fits
  // in uint64_t, and the buffer's 24 places hold its 19 digits plus the sign.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    *--p = static_cast<char16_t>(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = u'-';
  return std::u16string(p, end);
}

std::u16string MakeEntry(std::u16string_view word, int32_t count) {
  std::u16string entry;
  // Twelve is room for "=" plus the longest int32 text, "-2147483648".
  entry.reserve(word.size() + 12);
  entry.append(word);
  entry.push_back(u'=');
  entry.append(IntToText(count));
  return entry;
}

std::u16string_view EntryWord(std::u16string_view entry) {
  return entry.substr(0, entry.find(u'='));
}

int32_t EntryCount(std::u16string_view entry) {
  size_t separator = entry.find(u'=');
  int32_t value = 0;
  // A text without "=", or with anything other than a whole integer after it, counts as 0.
  if (separator == std::u16string_view::npos || !ParseInt32(entry.substr(separator + 1), value)) return 0;
  return value;
}

bool ParseInt32(std::u16string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  if (i == text.size()) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c < u'0' || c > u'9') return false;
    magnitude = magnitude * 10 + (c - u'0');
    // Allowing one past the int32 maximum lets "-2147483648" through; checking at each digit also
    // keeps a long run of digits from overflowing int64.
    if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1) return false;
  }
  int64_t result = negative ? -magnitude : magnitude;
  // Only a positive 2147483648 can get here, and it is refused.
  if (result > std::numeric_limits<int32_t>::max()) return false;
  value = static_cast<int32_t>(result);
  return true;
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<std::u16string_view> args) {
  std::u16string result;
  result.reserve(format.size() + 32);
  auto next = args.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    char16_t c = format[i];
    // A "%" at the very end has no kind after it and is copied as it stands.
    if (c != u'%' || i + 1 == format.size()) {
      result.push_back(c);
      continue;
    }
    char16_t kind = format[i + 1];
    if (kind == u'%') {
      result.push_back(u'%');
      ++i;
    } else if ((kind == u's' || kind == u'd') && next != args.end()) {
      result.append(*next++);
      ++i;
    } else {
      // An unknown kind, or "%s" with no argument left, keeps the "%" and copies the next
      // character on the following pass: "%s-%s" with one argument "a" gives "a-%s".
      result.push_back(c);
    }
  }
  return result;
}

}  // namespace lexovar
