// RemoveSmilies in 8-bit code-page text: every smiley code, in file order, removed wherever it
// occurs, whatever its case.
#include "plugin/engine/smiley_removal.h"

#include "platform/ansi_codepage.h"
#include "plugin/engine/ansi_literal.h"

namespace lexovar {

void TSmileyRemover::SetCodes(const std::vector<std::u16string>& codes) {
  FUpperCodes.clear();
  for (auto& bucket : FCodesByFirstByte) bucket.clear();
  for (auto& seconds : FSecondBytes) seconds.reset();
  FStartsCode.fill(false);
  for (const std::u16string& code : codes) {
    FUpperCodes.push_back(UpperAnsi(ToAnsi(code)));
    // An empty code removes nothing and is never looked up.
    if (FUpperCodes.back().empty()) continue;
    const unsigned char first = static_cast<unsigned char>(FUpperCodes.back()[0]);
    FCodesByFirstByte[first].push_back(static_cast<uint32_t>(FUpperCodes.size() - 1));
    const unsigned char* upper = AnsiUpperTable();
    for (int byte = 0; byte < 256; ++byte) FStartsCode[byte] = FStartsCode[byte] || upper[byte] == first;
    // A one-byte code occurs whatever follows it.
    if (FUpperCodes.back().size() == 1) {
      FSecondBytes[first].set();
    } else {
      FSecondBytes[first].set(static_cast<unsigned char>(FUpperCodes.back()[1]));
    }
  }
}

void TSmileyRemover::Remove(std::string& ansiText) const {
  // Removing one code can join the text into an occurrence of a later code, so after each
  // removal the search for the next occurring code starts again on the new text.
  for (size_t code = FirstOccurringCode(ansiText, 0); code != None; code = FirstOccurringCode(ansiText, code + 1)) {
    ReplaceLiteral(ansiText, FUpperCodes[code], {});
  }
}

size_t TSmileyRemover::FirstOccurringCode(const std::string& ansiText, size_t first) const {
  const unsigned char* upper = AnsiUpperTable();
  const auto* text = reinterpret_cast<const unsigned char*>(ansiText.data());
  const size_t size = ansiText.size();
  size_t found = None;
  for (size_t i = 0; i < size; ++i) {
    if (!FStartsCode[text[i]]) continue;
    const unsigned char firstByte = upper[text[i]];
    // Letters that begin codes ("B-)", "X-D") are common in words; their next byte rarely fits.
    if (i + 1 < size && !FSecondBytes[firstByte][upper[text[i + 1]]]) continue;
    for (uint32_t code : FCodesByFirstByte[firstByte]) {
      if (code >= found) break;
      if (code >= first && OccursAt(ansiText, i, FUpperCodes[code])) found = code;
    }
  }
  return found;
}

}  // namespace lexovar
