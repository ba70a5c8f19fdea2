// RemoveSmilies: every smiley code, in file order, removed wherever it occurs, whatever its case,
// unless letters stand on both sides of it.
#include "plugin/engine/smiley_removal.h"

#include <algorithm>
#include <map>

#include "platform/ansi_codepage.h"
#include "platform/unicode_case.h"
#include "platform/unicode_text.h"
#include "plugin/engine/text_scans.h"

namespace lexovar {

namespace {
constexpr uint8_t CodeMayStart = 1;
constexpr uint8_t LinkMayStart = 2;
// Fifteen bits: the table then fits the processor's first-level cache, and the few pairs that it
// takes for a start by mistake are ruled out by the comparison after it.
constexpr size_t PairCount = 1 << 15;

inline size_t PairIndex(unsigned first, unsigned second) { return (first & 0xFF) | (second & 0x7F) << 8; }

const std::array<char16_t, 0x10000>& FoldTable() {
  static const std::array<char16_t, 0x10000> table = [] {
    std::array<char16_t, 0x10000> units{};
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
      const auto byte = static_cast<unsigned char>(ToAnsiChar(static_cast<char16_t>(unit)));
      const bool inCodePage = FromAnsiChar(byte) == unit;
      units[unit] = inCodePage ? FromAnsiChar(AnsiUpper(byte)) : UpperUnit(static_cast<char16_t>(unit));
    }
    return units;
  }();
  return table;
}

// The next position from `i` where a code may begin, or `size`; `linkFrom` becomes the first
// position where a link may begin, if that is earlier. Kept apart from what is done where a code
// may begin, so that this loop, which sees every unit, keeps its values in registers. A pair
// that may begin a link is rare enough for its third character to be looked at too: "te" and
// "ma" of ordinary words would otherwise leave the link step much of the text to scan.
inline size_t NextCodeStart(const uint8_t* pairStarts, const char16_t* text, size_t i, size_t size, size_t& linkFrom) {
  size_t link = linkFrom;
  for (; i < size; ++i) {
    const uint8_t starts = pairStarts[PairIndex(text[i], text[i + 1])];
    if ((starts & LinkMayStart) != 0 && i < link && i + 2 < size && LinkMayStartAt(text, i)) link = i;
    if ((starts & CodeMayStart) != 0) break;
  }
  linkFrom = link;
  return i;
}

inline bool OccursAt(const char16_t* fold, const std::u16string& text, size_t position, const std::u16string& foldedCode) {
  if (text.size() - position < foldedCode.size()) return false;
  for (size_t i = 0; i < foldedCode.size(); ++i) {
    if (fold[text[position + i]] != foldedCode[i]) return false;
  }
  return true;
}

// Every occurrence of the code from the left, the scan going on after each one removed; one with
// a letter on both sides stays, and what is left before it is what was kept so far.
void RemoveCode(std::u16string& text, const std::u16string& foldedCode) {
  const char16_t* fold = FoldTable().data();
  const char16_t first = foldedCode[0];
  char16_t* const data = text.data();
  const size_t size = text.size();
  size_t kept = 0;
  size_t i = 0;
  while (i < size) {
    if (fold[data[i]] == first && OccursAt(fold, text, i, foldedCode)) {
      const size_t end = i + foldedCode.size();
      if (!(IsLetterBefore(std::u16string_view(data, kept), kept) && IsLetterAt(text, end))) {
        i = end;
        continue;
      }
    }
    data[kept++] = data[i++];
  }
  text.resize(kept);
}
}  // namespace

char16_t SmileyFoldedUnit(char16_t unit) { return FoldTable()[unit]; }

TSmileyRemover::TSmileyRemover() : FPairStarts(PairCount) { SetCodes({}); }

void TSmileyRemover::SetCodes(const std::vector<std::u16string>& codes) {
  const char16_t* fold = FoldTable().data();
  FFoldedCodes.clear();
  for (auto& bucket : FCodesByFirstUnit) bucket.clear();
  // The units that fold to each first and second unit of a code.
  std::map<char16_t, std::vector<char16_t>> unfolded;
  for (const std::u16string& code : codes) {
    std::u16string folded(code);
    for (char16_t& unit : folded) unit = fold[unit];
    FFoldedCodes.push_back(folded);
    // An empty code removes nothing and is never looked up.
    if (folded.empty()) continue;
    FCodesByFirstUnit[folded[0] & 0xFF].push_back(static_cast<uint32_t>(FFoldedCodes.size() - 1));
    unfolded[folded[0]];
    if (folded.size() > 1) unfolded[folded[1]];
  }
  if (!unfolded.empty()) {
    for (unsigned unit = 0; unit < 0x10000; ++unit) {
      auto found = unfolded.find(fold[unit]);
      if (found != unfolded.end()) found->second.push_back(static_cast<char16_t>(unit));
    }
  }
  std::fill(FPairStarts.begin(), FPairStarts.end(), uint8_t{0});
  for (const std::u16string& folded : FFoldedCodes) {
    if (folded.empty()) continue;
    for (char16_t first : unfolded[folded[0]]) {
      // A one-unit code occurs whatever follows it.
      if (folded.size() == 1) {
        for (unsigned second = 0; second < 0x80; ++second) FPairStarts[PairIndex(first, second)] |= CodeMayStart;
        continue;
      }
      for (char16_t second : unfolded[folded[1]]) FPairStarts[PairIndex(first, second)] |= CodeMayStart;
    }
  }
  for (unsigned first = 0; first < 0x80; ++first) {
    for (unsigned second = 0; second < 0x80; ++second) {
      if (LinkMayStartWith(static_cast<char16_t>(first), static_cast<char16_t>(second))) {
        FPairStarts[PairIndex(first, second)] |= LinkMayStart;
      }
    }
  }
}

size_t TSmileyRemover::Remove(std::u16string& text) const {
  // Removing one code can join the text into an occurrence of a later code, so after each
  // removal the search for the next occurring code starts again on the new text.
  // The last search, which finds no further code, saw the text as it is left.
  size_t linkFrom = 0;
  for (size_t code = FirstOccurringCode(text, 0, linkFrom); code != None;
       code = FirstOccurringCode(text, code + 1, linkFrom)) {
    RemoveCode(text, FFoldedCodes[code]);
  }
  return linkFrom;
}

size_t TSmileyRemover::FirstOccurringCode(const std::u16string& text, size_t first, size_t& linkFrom) const {
  const char16_t* fold = FoldTable().data();
  const char16_t* data = text.data();
  const uint8_t* pairStarts = FPairStarts.data();
  const size_t size = text.size();
  size_t found = None;
  linkFrom = size;
  for (size_t i = NextCodeStart(pairStarts, data, 0, size, linkFrom); i < size;
       i = NextCodeStart(pairStarts, data, i + 1, size, linkFrom)) {
    for (uint32_t code : FCodesByFirstUnit[fold[data[i]] & 0xFF]) {
      if (code >= found) break;
      if (code >= first && OccursAt(fold, text, i, FFoldedCodes[code])) found = code;
    }
  }
  return found;
}

}  // namespace lexovar
