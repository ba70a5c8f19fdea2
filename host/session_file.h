// The conversations that were open when the messenger quit, reopened at its next start
// (UTF-8, one a line, fields escaped as in text_escapes.h):
//   chat<TAB>protocol<TAB>account id<TAB>contact id
//   room<TAB>room name
#pragma once

#include <string>
#include <vector>

namespace lexovar::host {

struct SessionEntry {
  bool conference = false;
  std::u16string protocol;   // chat: the account's protocol
  std::u16string accountId;  // chat
  std::u16string contactId;  // chat
  std::u16string room;       // conference
};

// A missing file gives no entries; damaged lines are skipped and described in `problems`.
std::vector<SessionEntry> LoadSession(const std::string& path, std::vector<std::string>& problems);
// Writes the file atomically; throws std::runtime_error when it cannot.
void SaveSession(const std::string& path, const std::vector<SessionEntry>& entries);

}  // namespace lexovar::host
