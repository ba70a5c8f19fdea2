// RemoveSmilies: every smiley code, in file order, removed wherever it occurs, whatever its case,
// unless letters stand on both sides of it (‘user:password’ keeps its ":p"). Codes are looked up
// by their first two characters, so a text is scanned once per code that really occurs rather
// than once per code of the set; the first scan also notes where a link may begin, so that the
// link step after it need not scan the text again.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace lexovar {

// The case-insensitive comparison of smiley codes: a character of the 8-bit code page by the
// code page's own upper-case mapping (the way codes were always compared), any other by Unicode's.
char16_t SmileyFoldedUnit(char16_t unit);

class TSmileyRemover {
 public:
  TSmileyRemover();
  void SetCodes(const std::vector<std::u16string>& codes);
  // Returns how much of the text's start, as it is left, is known to begin no link: where the
  // first link may begin.
  size_t Remove(std::u16string& text) const;

 private:
  static constexpr size_t None = SIZE_MAX;
  // The lowest code index at or after `first` that occurs in the text, or None; `linkFrom` gets
  // the first position where a link may begin, or the text's length.
  size_t FirstOccurringCode(const std::u16string& text, size_t first, size_t& linkFrom) const;

  std::vector<std::u16string> FFoldedCodes;
  // Code indexes in ascending order, by the low byte of the code's folded first unit.
  std::array<std::vector<uint32_t>, 256> FCodesByFirstUnit;
  // By the low byte of a text's unit and seven bits of the next (as they are, not folded; the
  // text's last unit is followed by its terminating zero): whether a code, a link, may begin
  // there. A pre-filter: it may say so of a few pairs where none begins.
  std::vector<uint8_t> FPairStarts;
};

}  // namespace lexovar
