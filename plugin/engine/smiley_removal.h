// RemoveSmilies in 8-bit code-page text: every smiley code, in file order, removed wherever it
// occurs, whatever its case. Codes are looked up by their first two bytes, so a text is scanned
// once per code that really occurs rather than once per code of the set; the first scan also
// notes where a link may begin, so that the link step after it need not scan the text again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lexovar {

class TSmileyRemover {
 public:
  TSmileyRemover();
  void SetCodes(const std::vector<std::u16string>& codes);
  // Returns how much of the text's start is known to begin no link: where the first link may
  // begin when no code occurred, nothing when the text changed.
  size_t Remove(std::string& ansiText) const;

 private:
  static constexpr size_t None = SIZE_MAX;
  // The lowest code index at or after `first` that occurs in the text, or None; `linkFrom` gets
  // the first position where a link may begin, or the text's length.
  size_t FirstOccurringCode(const std::string& ansiText, size_t first, size_t& linkFrom) const;

  std::vector<std::string> FUpperCodes;
  // Code indexes in ascending order, by the upper-cased first byte of the code.
  std::array<std::vector<uint32_t>, 256> FCodesByFirstByte;
  // By two bytes of the text as they are (the first in the low byte; a text's last byte is
  // followed by its terminating zero): whether a code, a link, may begin there. A pre-filter:
  // it may say so of a few pairs where none begins.
  std::vector<uint8_t> FPairStarts;
};

}  // namespace lexovar
