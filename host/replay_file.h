// The replay file: messages that the user "sends", one a line (UTF-8):
//   chat<TAB>protocol<TAB>account id<TAB>account name<TAB>text
//   conference<TAB>room<TAB>text
// In the text "\n", "\r", "\t" and "\\" stand for line feed, carriage return, tab and backslash.
#pragma once

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

namespace lexovar::host {

struct ReplayMessage {
  bool conference = false;
  std::u16string protocol;     // chat only: the protocol's display name
  std::u16string accountId;    // chat only
  std::u16string accountName;  // chat only
  std::u16string room;         // conference only
  std::u16string text;
};

// Reads one record line (comments already left out). Throws std::invalid_argument saying what
// is wrong with it.
ReplayMessage ParseReplayLine(std::string_view line);
// The same into `message`, whose strings keep their room from line to line.
void ParseReplayLine(std::string_view line, ReplayMessage& message);

// The longest line a replay file may hold: a file without line ends must not fill memory.
inline constexpr size_t MaxReplayLineBytes = size_t{1} << 20;

// Each message of the replay file at `path`, in order. A line that is longer than
// MaxReplayLineBytes, or that ParseReplayLine or `onMessage` rejects with std::invalid_argument, is
// reported on `errors` as "path:line: reason (line skipped)". Throws std::runtime_error when the
// file cannot be read, or is no regular file (a pipe or a device would wait or never end).
void ForEachReplayMessage(const std::string& path, std::ostream& errors,
                          const std::function<void(const ReplayMessage&)>& onMessage);

}  // namespace lexovar::host
