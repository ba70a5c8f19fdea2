// Walking the lines of a text: lines end at CR LF, CR or LF, and a final line break adds no
// empty line. The same walk counts lines of raw bytes and of decoded text, so a count taken
// before a run equals the lines the run reads. A text that arrives in pieces (a file read in
// blocks) is cut by TLineCutter and counted by TLineCounter with the same outcome as the whole.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar {

template <typename Unit>
bool IsLineBreak(Unit unit) {
  return unit == Unit('\r') || unit == Unit('\n');
}

template <typename Unit>
struct TLineBounds {
  std::basic_string_view<Unit> Line;  // without its line break
  size_t Next;                        // where the following line starts
};

// The line at `start`, whose break (if any) is at `end`.
template <typename Unit>
TLineBounds<Unit> LineEndingAt(std::basic_string_view<Unit> text, size_t start, size_t end) {
  size_t next = end;
  if (next < text.size()) next += (text[next] == Unit('\r') && next + 1 < text.size() && text[next + 1] == Unit('\n')) ? 2 : 1;
  return {text.substr(start, end - start), next};
}

template <typename Unit>
size_t LineBreakFrom(std::basic_string_view<Unit> text, size_t position) {
  while (position < text.size() && !IsLineBreak(text[position])) ++position;
  return position;
}

template <typename Unit>
TLineBounds<Unit> LineAt(std::basic_string_view<Unit> text, size_t start) {
  return LineEndingAt(text, start, LineBreakFrom(text, start));
}

// Calls onLine(line) for every line; stops early when it returns false. False when stopped.
template <typename Unit, typename OnLine>
bool ForEachLine(std::basic_string_view<Unit> text, OnLine&& onLine) {
  for (size_t start = 0; start < text.size();) {
    const TLineBounds<Unit> bounds = LineAt(text, start);
    if (!onLine(bounds.Line)) return false;
    start = bounds.Next;
  }
  return true;
}

// Counts lines as ForEachLine walks them, over a text given in any number of pieces.
template <typename Unit>
class TLineCounter {
 public:
  void Add(std::basic_string_view<Unit> piece) {
    for (const Unit unit : piece) {
      if (FAtLineStart) {
        // The LF of a CR LF that the last line ended with.
        if (unit == Unit('\n') && FAfterCr) {
          FAfterCr = false;
          continue;
        }
        ++FLines;
      }
      FAfterCr = unit == Unit('\r');
      FAtLineStart = IsLineBreak(unit);
    }
  }
  uint64_t Lines() const { return FLines; }

 private:
  uint64_t FLines = 0;
  bool FAtLineStart = true;
  bool FAfterCr = false;
};

template <typename Unit>
uint64_t CountLines(std::basic_string_view<Unit> text) {
  TLineCounter<Unit> counter;
  counter.Add(text);
  return counter.Lines();
}

// ForEachLine over a text given in pieces: a line is handed on once its line break is known
// whole (a CR at a piece's end waits for the next piece, which may begin with its LF); the
// final piece hands on the rest. Only the unfinished line is kept between pieces.
class TLineCutter {
 public:
  // False when onLine stopped the walk.
  template <typename OnLine>
  bool Add(std::u16string_view piece, bool last, OnLine&& onLine) {
    FText += piece;
    const std::u16string_view text = FText;
    size_t start = 0;
    while (start < text.size()) {
      // The unfinished line was searched up to FSearched already: a long line is searched once.
      const size_t end = LineBreakFrom(text, std::max(start, FSearched));
      if (!last && (end == text.size() || (text[end] == u'\r' && end + 1 == text.size()))) {
        FSearched = end - start;
        break;
      }
      const TLineBounds<char16_t> bounds = LineEndingAt(text, start, end);
      FSearched = 0;
      if (!onLine(bounds.Line)) return false;
      start = bounds.Next;
    }
    FText.erase(0, start);
    return true;
  }

 private:
  std::u16string FText;  // the unfinished line, then the piece being cut
  size_t FSearched = 0;  // units of the unfinished line known to hold no line break
};

}  // namespace lexovar
