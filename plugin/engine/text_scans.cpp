#include "plugin/engine/text_scans.h"

#include <string_view>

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
// "telnet:", "e2dk://", "wap.", "www.", "ftp.", by their first letter: most characters begin none.
// The first letters of the prefixes: the cheap test that rules out almost every character.
template <typename Char>
bool MayStartLink(Char c) {
  return c == 'h' || c == 'f' || c == 'w' || c == 'm' || c == 'g' || c == 't' || c == 'e';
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

template <typename Char>
void RemoveLinks(std::basic_string<Char>& text) {
  // Most texts hold no link: find the first before moving anything.
  size_t i = 0;
  while (i < text.size() && !(MayStartLink(text[i]) && StartsLink(text, i))) ++i;
  size_t kept = i;
  while (i < text.size()) {
    if (MayStartLink(text[i]) && StartsLink(text, i)) {
      while (i < text.size() && !EndsLink(text[i])) ++i;
      continue;
    }
    text[kept++] = text[i++];
  }
  text.resize(kept);
}

template void RemoveQuotedLines<char16_t>(std::u16string&);
template void RemoveLinks<char16_t>(std::u16string&);
template void RemoveLinks<char>(std::string&);

}  // namespace lexovar
