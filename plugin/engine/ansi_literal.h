// Case-insensitive literal search and replacement in 8-bit code-page text, the form that every
// literal step of the cleaning works in.
#pragma once

#include <bitset>
#include <string>
#include <string_view>

#include "platform/ansi_codepage.h"

namespace lexovar {

// Which upper-cased bytes occur in a text: a literal whose bytes are not all there cannot occur.
using TByteSet = std::bitset<256>;

// The text with every byte upper-cased by the code page's own mapping.
std::string UpperAnsi(std::string_view text);
// The upper-cased bytes of `text`.
TByteSet UpperBytesOf(std::string_view text);
// A literal of the cleaning in its 8-bit search form.
struct TAnsiLiteral {
  std::string UpperBytes;
  TByteSet Bytes;

  // The literal through the code page, upper-cased.
  static TAnsiLiteral From(std::u16string_view literal);
  // False when the literal cannot occur in a text of these upper-cased bytes.
  bool CanOccurIn(const TByteSet& textBytes) const { return (Bytes & ~textBytes).none(); }
};

// True when `upperLiteral` (already upper-cased) stands at `position`, compared case-insensitively.
// Inline: the smiley scan asks it for every candidate position.
inline bool OccursAt(std::string_view text, size_t position, std::string_view upperLiteral) {
  if (text.size() - position < upperLiteral.size()) return false;
  static const unsigned char* const upper = AnsiUpperTable();
  for (size_t i = 0; i < upperLiteral.size(); ++i) {
    if (upper[static_cast<unsigned char>(text[position + i])] != static_cast<unsigned char>(upperLiteral[i])) return false;
  }
  return true;
}
// Replaces, from the left, each occurrence of `upperLiteral` (already upper-cased) compared
// case-insensitively; the scan goes on after each occurrence, so occurrences never overlap and a
// replacement is never scanned again. The replacement must be no longer than the literal (the
// cleaning only shortens texts), which lets the work happen in place. An empty literal does nothing.
void ReplaceLiteral(std::string& text, std::string_view upperLiteral, std::string_view replacement);

}  // namespace lexovar
