// The reader of one plain-text history: blocks of lines, each opened by a marker line of 38
// hyphens and ">-" (a message the user sent) or "<-" (a message received), then a header line.
// The message lines of the user's own blocks are counted under "base name - contact name".
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/store/counted_ledger.h"

namespace lexovar {

// The date and time of a header line such as "Me (12:01:00 1/01/2007)" (day, month, year), from
// its last "("; nothing when it holds none in that form.
std::optional<TLocalStamp> TextHistoryHeaderTime(std::u16string_view header);

// Every counted line of a text history belongs to this protocol.
inline constexpr uint8_t TextHistoryProtocol = 2;

class ITextHistorySink {
 public:
  // The header line of an own block (its sender and time), before the block's message lines.
  virtual void OwnBlockStarted(std::u16string_view header, std::u16string_view accountKey) = 0;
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

// A walk over a text's lines from its start: hands each line to the callback until it returns
// false. False when the walk stopped early (the callback, or a cancel between a file's blocks).
using TOnLine = std::function<bool(std::u16string_view line)>;
using TLineWalk = std::function<bool(const TOnLine& onLine)>;

// How much of a text history file is held at a time.
inline constexpr size_t TextHistoryBlockBytes = size_t{1} << 20;

// A text history on disk, read in blocks and cut into lines as they come: memory holds a block
// and the line being cut, whatever the file's size. Between two blocks it calls `betweenBlocks`,
// the place for a cancel check (false stops the reading); lines are handed on as in
// ReadTextHistory. Both calls throw std::runtime_error naming the file when it cannot be read.
class TTextHistoryFile {
 public:
  TTextHistoryFile(std::string path, std::function<bool()> betweenBlocks);
  // CountTextHistoryLines of the file's bytes, or nothing when `betweenBlocks` stopped it.
  std::optional<uint64_t> CountLines() const;
  // A TLineWalk over the decoded text; each walk reads the file again from its start.
  bool WalkLines(const TOnLine& onLine) const;

 private:
  std::string FPath;
  std::function<bool()> FBetweenBlocks;
};

// Reads the lines of a text history whose file name, without folder and extension, is
// `baseName`; `walkLines` may be walked twice (own lines before the file's first contact header
// go to the account of that header, found by looking ahead; the base name with an empty contact
// name when the file has none). True when every line was read, false when the sink or the walk
// stopped. Any text is accepted.
bool ReadTextHistory(const TLineWalk& walkLines, std::u16string_view baseName, ITextHistorySink& sink);
// The same over a decoded text in memory.
bool ReadTextHistory(std::u16string_view text, std::u16string_view baseName, ITextHistorySink& sink);

// The digest of the file's first own block (its header line, then a line feed before each of its
// lines), which its file name has no part in: what tells a text history that was renamed. Nothing
// when the file has no own block or the walk stopped before that block ended.
std::optional<uint64_t> FirstOwnBlockDigest(const TLineWalk& walkLines);

}  // namespace lexovar
