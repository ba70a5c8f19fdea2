#include "plugin/engine/smiley_removal.h"

#include "platform/ansi_codepage.h"
#include "plugin/engine/ansi_literal.h"

namespace lexovar {

void TSmileyRemover::SetCodes(const std::vector<std::u16string>& codes) {
  FUpperCodes.clear();
  for (auto& bucket : FCodesByFirstByte) bucket.clear();
  FFirstBytes.reset();
  for (const std::u16string& code : codes) {
    FUpperCodes.push_back(UpperAnsi(ToAnsi(code)));
    // An empty code removes nothing and is never looked up.
    if (FUpperCodes.back().empty()) continue;
    const unsigned char first = static_cast<unsigned char>(FUpperCodes.back()[0]);
    FCodesByFirstByte[first].push_back(static_cast<uint32_t>(FUpperCodes.size() - 1));
    FFirstBytes.set(first);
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
  size_t found = None;
  for (size_t i = 0; i < ansiText.size(); ++i) {
    const unsigned char firstByte = upper[static_cast<unsigned char>(ansiText[i])];
    if (!FFirstBytes.test(firstByte)) continue;
    for (uint32_t code : FCodesByFirstByte[firstByte]) {
      if (code >= found) break;
      if (code >= first && OccursAt(ansiText, i, FUpperCodes[code])) found = code;
    }
  }
  return found;
}

}  // namespace lexovar
