// RemoveSmilies in 8-bit code-page text: every smiley code, in file order, removed wherever it
// occurs, whatever its case.
#include "plugin/engine/smiley_removal.h"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>

#include "platform/ansi_codepage.h"
#include "plugin/engine/ansi_literal.h"
#include "plugin/engine/text_scans.h"

namespace lexovar {

namespace {
constexpr uint8_t CodeMayStart = 1;
constexpr uint8_t LinkMayStart = 2;
// The second byte's top bit is left out: the table then fits the processor's first-level cache,
// and the few pairs that it takes for a start by mistake are ruled out by the comparison after it.
constexpr unsigned PairMask = 0x7FFF;
constexpr size_t PairCount = PairMask + 1;

size_t PairIndex(unsigned first, unsigned second) { return (first | second << 8) & PairMask; }

// The next position from `i` where a code may begin, or `size`; `linkFrom` becomes the first
// position where a link may begin, if that is earlier. Kept apart from what is done where a code
// may begin, so that this loop, which sees every byte, keeps its values in registers; the link
// position is taken without a branch, as words hold many pairs that may begin one.
inline size_t NextCodeStart(const uint8_t* pairStarts, const unsigned char* text, size_t i, size_t size,
                            size_t& linkFrom) {
  size_t link = linkFrom;
  for (; i < size; ++i) {
    uint16_t pair;  // the two bytes as one little-endian load: the first in the low byte
    std::memcpy(&pair, text + i, sizeof pair);
    const uint8_t starts = pairStarts[pair & PairMask];
    link = (starts & LinkMayStart) != 0 && i < link ? i : link;
    if ((starts & CodeMayStart) != 0) break;
  }
  linkFrom = link;
  return i;
}
}  // namespace

static_assert(std::endian::native == std::endian::little, "NextCodeStart reads two bytes as one little-endian number");

TSmileyRemover::TSmileyRemover() : FPairStarts(PairCount) { SetCodes({}); }

void TSmileyRemover::SetCodes(const std::vector<std::u16string>& codes) {
  FUpperCodes.clear();
  for (auto& bucket : FCodesByFirstByte) bucket.clear();
  std::array<std::bitset<256>, 256> secondBytes;  // by the upper-cased first byte
  for (const std::u16string& code : codes) {
    FUpperCodes.push_back(UpperAnsi(ToAnsi(code)));
    const std::string& upperCode = FUpperCodes.back();
    // An empty code removes nothing and is never looked up.
    if (upperCode.empty()) continue;
    const unsigned char first = static_cast<unsigned char>(upperCode[0]);
    FCodesByFirstByte[first].push_back(static_cast<uint32_t>(FUpperCodes.size() - 1));
    // A one-byte code occurs whatever follows it.
    if (upperCode.size() == 1) {
      secondBytes[first].set();
    } else {
      secondBytes[first].set(static_cast<unsigned char>(upperCode[1]));
    }
  }
  const unsigned char* upper = AnsiUpperTable();
  std::fill(FPairStarts.begin(), FPairStarts.end(), uint8_t{0});
  for (unsigned first = 0; first < 256; ++first) {
    for (unsigned second = 0; second < 256; ++second) {
      FPairStarts[PairIndex(first, second)] |=
          (secondBytes[upper[first]][upper[second]] ? CodeMayStart : 0) |
          (LinkMayStartWith(static_cast<char16_t>(first), static_cast<char16_t>(second)) ? LinkMayStart : 0);
    }
  }
}

size_t TSmileyRemover::Remove(std::string& ansiText) const {
  // Removing one code can join the text into an occurrence of a later code, so after each
  // removal the search for the next occurring code starts again on the new text.
  size_t linkFrom = 0;
  size_t code = FirstOccurringCode(ansiText, 0, linkFrom);
  if (code == None) return linkFrom;
  for (; code != None; code = FirstOccurringCode(ansiText, code + 1, linkFrom)) {
    ReplaceLiteral(ansiText, FUpperCodes[code], {});
  }
  return 0;
}

size_t TSmileyRemover::FirstOccurringCode(const std::string& ansiText, size_t first, size_t& linkFrom) const {
  const unsigned char* upper = AnsiUpperTable();
  const auto* text = reinterpret_cast<const unsigned char*>(ansiText.data());
  const uint8_t* pairStarts = FPairStarts.data();
  const size_t size = ansiText.size();
  size_t found = None;
  linkFrom = size;
  for (size_t i = NextCodeStart(pairStarts, text, 0, size, linkFrom); i < size;
       i = NextCodeStart(pairStarts, text, i + 1, size, linkFrom)) {
    for (uint32_t code : FCodesByFirstByte[upper[text[i]]]) {
      if (code >= found) break;
      if (code >= first && OccursAt(ansiText, i, FUpperCodes[code])) found = code;
    }
  }
  return found;
}

}  // namespace lexovar
