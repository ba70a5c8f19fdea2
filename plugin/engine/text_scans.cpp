// The cleaning's two scanning steps, for UTF-16 text and for 8-bit text alike.
#include "plugin/engine/text_scans.h"

#include <array>
#include <string_view>
#include <type_traits>

namespace lexovar {

namespace {

template <typename Char>
bool StartsWithAscii(const std::basic_string<Char>& text, size_t position, std::string_view prefix) {
  if (text.size() - position < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[position + i] != static_cast<Char>(prefix[i])) return false;
  }
  return true;
}

// The link prefixes "http://", "https://", "ftp://", "file://", "mailto:", "gopher://",
// "telnet:", "e2dk://", "wap.", "www.", "ftp.", by their first two letters: most characters
// begin none, and most of those that do ("t", "w", "m" of ordinary words) are not followed by
// the second letter of a prefix. One table of the pairs of ASCII characters, so that the test is
// one look-up and rarely a branch taken.
constexpr std::array<bool, 128 * 128> LinkStartPairs = [] {
  std::array<bool, 128 * 128> pairs{};
  for (const std::string_view prefix : {"ht", "ft", "fi", "ma", "go", "te", "e2", "wa", "ww"}) {
    pairs[static_cast<size_t>(prefix[0]) * 128 + static_cast<size_t>(prefix[1])] = true;
  }
  return pairs;
}();

inline bool PairMayStartLink(unsigned first, unsigned second) {
  return (first | second) < 128 && LinkStartPairs[first * 128 + second];
}

template <typename Char>
inline bool MayStartLink(const std::basic_string<Char>& text, size_t position) {
  // The string's terminating zero stands after its last character, and starts no pair.
  return PairMayStartLink(static_cast<std::make_unsigned_t<Char>>(text.data()[position]),
                          static_cast<std::make_unsigned_t<Char>>(text.data()[position + 1]));
}

template <typename Char>
bool StartsLink(const std::basic_string<Char>& text, size_t position) {
  auto startsWith = [&](std::string_view prefix) { return StartsWithAscii(text, position, prefix); };
  switch (text[position]) {
    case 'h': return startsWith("http://") || startsWith("https://");
    case 'f': return startsWith("ftp://") || startsWith("file://") || startsWith("ftp.");
    case 'm': return startsWith("mailto:");
    case 'g': return startsWith("gopher://");
    case 't': return startsWith("telnet:");
    case 'e': return startsWith("e2dk://");
    case 'w': return startsWith("wap.") || startsWith("www.");
    default: return false;
  }
}

template <typename Char>
bool EndsLink(Char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

template <typename Char>
void RemoveQuotedLines(std::basic_string<Char>& text) {
  auto quoteAt = [&text](size_t i) { return text[i] == '>' && i + 1 < text.size() && text[i + 1] == ' '; };
  // Most texts quote nothing: find the first quoted line before moving anything.
  size_t i = 0;
  while (i < text.size() && !quoteAt(i)) {
    i = text.find(Char('\n'), i);
    i = i == std::basic_string<Char>::npos ? text.size() : i + 1;
  }
  size_t kept = i;
  bool lineStart = true;
  while (i < text.size()) {
    if (lineStart && quoteAt(i)) {
      while (i < text.size() && text[i] != '\n') ++i;
      continue;
    }
    lineStart = text[i] == '\n';
    text[kept++] = text[i++];
  }
  text.resize(kept);
}

bool LinkMayStartWith(char16_t first, char16_t second) { return PairMayStartLink(first, second); }

template <typename Char>
void RemoveLinks(std::basic_string<Char>& text, size_t from) {
  // Most texts hold no link: find the first before moving anything.
  size_t i = from;
  while (i < text.size() && !(MayStartLink(text, i) && StartsLink(text, i))) ++i;
  size_t kept = i;
  while (i < text.size()) {
    if (MayStartLink(text, i) && StartsLink(text, i)) {
      while (i < text.size() && !EndsLink(text[i])) ++i;
      continue;
    }
    text[kept++] = text[i++];
  }
  text.resize(kept);
}

template void RemoveQuotedLines<char16_t>(std::u16string&);
template void RemoveLinks<char16_t>(std::u16string&, size_t);
template void RemoveLinks<char>(std::string&, size_t);

}  // namespace lexovar
