// Case-insensitive literal search and replacement in 8-bit code-page text, the form that every
// literal step of the cleaning works in.
#include "plugin/engine/ansi_literal.h"

#include <cassert>

#include "platform/ansi_codepage.h"

namespace lexovar {

std::string UpperAnsi(std::string_view text) {
  const unsigned char* upper = AnsiUpperTable();
  std::string result(text);
  for (char& c : result) c = static_cast<char>(upper[static_cast<unsigned char>(c)]);
  return result;
}

TByteSet UpperBytesOf(std::string_view text) {
  const unsigned char* upper = AnsiUpperTable();
  TByteSet bytes;
  for (char c : text) bytes[upper[static_cast<unsigned char>(c)]] = true;
  return bytes;
}

TAnsiLiteral TAnsiLiteral::From(std::u16string_view literal) {
  std::string upper = UpperAnsi(ToAnsi(literal));
  TByteSet bytes = UpperBytesOf(upper);
  return {std::move(upper), bytes};
}

void ReplaceLiteral(std::string& text, std::string_view upperLiteral, std::string_view replacement) {
  assert(replacement.size() <= upperLiteral.size());
  if (upperLiteral.empty()) return;
  const unsigned char* upper = AnsiUpperTable();
  const auto first = static_cast<unsigned char>(upperLiteral[0]);
  // Through a plain pointer, and the literal compared only where its first byte stands.
  char* const data = text.data();
  const size_t size = text.size();
  size_t kept = 0;
  size_t i = 0;
  while (i < size) {
    if (upper[static_cast<unsigned char>(data[i])] == first && OccursAt(text, i, upperLiteral)) {
      replacement.copy(data + kept, replacement.size());
      kept += replacement.size();
      i += upperLiteral.size();
      continue;
    }
    data[kept++] = data[i++];
  }
  text.resize(kept);
}

}  // namespace lexovar
