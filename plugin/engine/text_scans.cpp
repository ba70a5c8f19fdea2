// The cleaning's two scanning steps.
#include "plugin/engine/text_scans.h"

#include <array>
#include <string_view>
#include <type_traits>

#include "platform/unicode_text.h"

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
// "telnet:", "e2dk://", "wap.", "www.", "ftp.", by their first three letters. Prefixes that
// share their first two letters share the third, so one table of the pairs of ASCII characters
// gives the only third letter that can follow a pair: most characters begin no prefix, and most
// pairs that do ("te", "ma" of ordinary words) are followed by another letter.
constexpr std::array<char, 128 * 128> LinkThirdLetters = [] {
  std::array<char, 128 * 128> thirds{};
  for (const std::string_view prefix : {"htt", "ftp", "fil", "mai", "gop", "tel", "e2d", "wap", "www"}) {
    thirds[static_cast<size_t>(prefix[0]) * 128 + static_cast<size_t>(prefix[1])] = prefix[2];
  }
  return thirds;
}();
// The shortest prefixes ("wap.", "www.", "ftp.").
constexpr size_t ShortestLinkPrefix = 4;

inline char LinkThirdLetter(unsigned first, unsigned second) {
  // Without a branch on the characters' range: Latin and Cyrillic words alternate too often for
  // one to be foreseen. Pair 0 has no third letter.
  return LinkThirdLetters[(first | second) < 128 ? first * 128 + second : 0];
}

// The cheap test that rules out almost every position before the prefixes are compared; it
// reads the two characters after `position`, which must be in the text.
template <typename Char>
inline bool MayStartLink(const Char* text, size_t position) {
  using Unit = std::make_unsigned_t<Char>;
  const char third = LinkThirdLetter(static_cast<Unit>(text[position]), static_cast<Unit>(text[position + 1]));
  return (third != 0) & (static_cast<Unit>(text[position + 2]) == static_cast<unsigned char>(third));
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

// A link ends at a space of any kind or a line break.
bool EndsLink(char16_t c) {
  if (c == u' ') return true;
  const TCharClass type = ClassOfUnit(c);
  return type == TCharClass::Space || type == TCharClass::CarriageReturn || type == TCharClass::LineFeed;
}

}  // namespace

template <typename Char>
void RemoveQuotedLines(std::basic_string<Char>& text) {
  auto quoteAt = [&text](size_t i) { return text[i] == '>' && i + 1 < text.size() && text[i + 1] == ' '; };
  // Most texts hold no '>' at all: a count without a branch per unit tells so fastest.
  size_t marks = 0;
  for (const Char unit : text) marks += unit == Char('>');
  if (marks == 0) return;
  // Find the first quoted line before moving anything.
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

bool LinkMayStartWith(char16_t first, char16_t second) { return LinkThirdLetter(first, second) != 0; }

bool LinkMayStartAt(const char16_t* text, size_t position) { return MayStartLink(text, position); }

template <typename Char>
void RemoveLinks(std::basic_string<Char>& text, size_t from) {
  const Char* const data = text.data();
  const size_t size = text.size();
  // Where a prefix can still begin: the test reads two characters further.
  const size_t starts = size >= ShortestLinkPrefix ? size - ShortestLinkPrefix + 1 : 0;
  auto linkAt = [&](size_t i) { return i < starts && MayStartLink(data, i) && StartsLink(text, i); };
  // Most texts hold no link: find the first before moving anything.
  size_t i = from;
  while (i < starts && !(MayStartLink(data, i) && StartsLink(text, i))) ++i;
  if (i >= starts) return;
  size_t kept = i;
  while (i < size) {
    if (linkAt(i)) {
      while (i < size && !EndsLink(text[i])) ++i;
      continue;
    }
    text[kept++] = text[i++];
  }
  text.resize(kept);
}

template void RemoveQuotedLines<char16_t>(std::u16string&);
template void RemoveLinks<char16_t>(std::u16string&, size_t);

}  // namespace lexovar
