#include "plugin/engine/text_scans.h"

#include <array>
#include <string_view>

namespace lexovar {

namespace {

constexpr std::array<std::string_view, 11> LinkPrefixes = {
    "http://", "https://", "ftp://", "file://", "mailto:", "gopher://", "telnet:", "e2dk://", "wap.", "www.", "ftp."};

template <typename Char>
bool StartsWithAscii(const std::basic_string<Char>& text, size_t position, std::string_view prefix) {
  if (text.size() - position < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[position + i] != static_cast<Char>(prefix[i])) return false;
  }
  return true;
}

template <typename Char>
bool StartsLink(const std::basic_string<Char>& text, size_t position) {
  Char first = text[position];
  // Most characters begin no prefix; this keeps the scan to one comparison for them.
  if (first != 'h' && first != 'f' && first != 'm' && first != 'g' && first != 't' && first != 'e' && first != 'w') {
    return false;
  }
  for (std::string_view prefix : LinkPrefixes) {
    if (StartsWithAscii(text, position, prefix)) return true;
  }
  return false;
}

template <typename Char>
bool EndsLink(Char c) {
  return c == ' ' || c == '\r' || c == '\n';
}

}  // namespace

template <typename Char>
void RemoveQuotedLines(std::basic_string<Char>& text) {
  size_t kept = 0;
  size_t i = 0;
  bool lineStart = true;
  while (i < text.size()) {
    if (lineStart && text[i] == '>' && i + 1 < text.size() && text[i + 1] == ' ') {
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
  size_t kept = 0;
  size_t i = 0;
  while (i < text.size()) {
    if (StartsLink(text, i)) {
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
