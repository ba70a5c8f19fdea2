// RemoveSmilies in 8-bit code-page text: every smiley code, in file order, removed wherever it
// occurs, whatever its case. Codes are looked up by their first byte, so a text is scanned once
// per code that really occurs rather than once per code of the set.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

namespace lexovar {

class TSmileyRemover {
 public:
  void SetCodes(const std::vector<std::u16string>& codes);
  void Remove(std::string& ansiText) const;

 private:
  static constexpr size_t None = SIZE_MAX;
  // The lowest code index at or after `first` that occurs in the text, or None.
  size_t FirstOccurringCode(const std::string& ansiText, size_t first) const;

  std::vector<std::string> FUpperCodes;
  // Code indexes in ascending order, by the upper-cased first byte of the code.
  std::array<std::vector<uint32_t>, 256> FCodesByFirstByte;
  // By the text's byte as it is: true when its upper case begins a code.
  std::array<bool, 256> FStartsCode{};
  // The upper-cased second bytes of the codes, by their first byte.
  std::array<std::bitset<256>, 256> FSecondBytes;
};

}  // namespace lexovar
