// The reader of one plain-text history: blocks of lines, each opened by a marker line of 38
// hyphens and ">-" (a message the user sent) or "<-" (a message received), then a header line.
// The message lines of the user's own blocks are counted under "base name - contact name".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lexovar {

// Every counted line of a text history belongs to this protocol.
inline constexpr uint8_t TextHistoryProtocol = 2;

class ITextHistorySink {
 public:
  // A message line of an own block with one space appended; the sink may change it in place.
  virtual void CountOwnLine(std::u16string& line, std::u16string_view accountKey) = 0;
  // Called after every line; false stops the reading (cancelled).
  virtual bool LineRead() = 0;

 protected:
  ~ITextHistorySink() = default;
};

// The lines that ReadTextHistory walks over the decoded text of `fileBytes`, counted without
// decoding where the encoding allows it.
uint64_t CountTextHistoryLines(std::string_view fileBytes);

// Reads the decoded text of a file whose name, without folder and extension, is `baseName`.
// Own lines before the file's first contact header go to the account of that header, found by
// looking ahead (the base name with an empty contact name when the file has none).
// True when every line was read, false when the sink cancelled. Any text is accepted.
bool ReadTextHistory(std::u16string_view text, std::u16string_view baseName, ITextHistorySink& sink);

}  // namespace lexovar
