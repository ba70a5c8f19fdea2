// Walking the lines of a text in place: lines end at CR LF, CR or LF, and a final line break
// adds no empty line. The same walk counts lines of raw bytes and of decoded text, so a count
// taken before a run equals the lines the run reads.
#pragma once

#include <cstdint>
#include <string_view>

namespace lexovar {

template <typename Unit>
struct TLineBounds {
  std::basic_string_view<Unit> Line;  // without its line break
  size_t Next;                        // where the following line starts
};

template <typename Unit>
TLineBounds<Unit> LineAt(std::basic_string_view<Unit> text, size_t start) {
  size_t end = start;
  while (end < text.size() && text[end] != Unit('\r') && text[end] != Unit('\n')) ++end;
  size_t next = end;
  if (next < text.size()) next += (text[next] == Unit('\r') && next + 1 < text.size() && text[next + 1] == Unit('\n')) ? 2 : 1;
  return {text.substr(start, end - start), next};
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

template <typename Unit>
uint64_t CountLines(std::basic_string_view<Unit> text) {
  uint64_t lines = 0;
  ForEachLine(text, [&lines](std::basic_string_view<Unit>) { return ++lines, true; });
  return lines;
}

}  // namespace lexovar
