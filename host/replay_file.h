// The replay file: messages that the user "sends", one a line (UTF-8):
//   chat<TAB>protocol<TAB>account id<TAB>account name<TAB>text
//   conference<TAB>room<TAB>text
// In the text "\n", "\r", "\t" and "\\" stand for line feed, carriage return, tab and backslash.
#pragma once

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

}  // namespace lexovar::host
