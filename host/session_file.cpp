// The conversations that were open when the messenger quit, reopened at its next start (UTF-8, one
// a line, fields escaped as in text_escapes.h).
#include "host/session_file.h"

#include <stdexcept>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/files.h"

namespace lexovar::host {

namespace {

SessionEntry ReadEntry(std::string_view line) {
  // The kind is the first field; a limit of 2 leaves the rest whole for ReadEscapedFields below.
  const auto kind = SplitFields(line, 2).front();
  SessionEntry entry;
  if (kind == "chat") {
    // Exactly four fields, the kind included, so fields[0] holds "chat".
    const auto fields = ReadEscapedFields(line, 4);
    entry.protocol = fields[1];
    entry.accountId = fields[2];
    entry.contactId = fields[3];
    return entry;
  }
  if (kind == "room") {
    entry.conference = true;
    entry.room = ReadEscapedFields(line, 2)[1];
    return entry;
  }
  // The exception lets ReadRecordFile skip the line and describe it in `problems`.
  throw std::invalid_argument("a line starts with \"chat\" or \"room\" and a tab");
}

}  // namespace

std::vector<SessionEntry> LoadSession(const std::string& path, std::vector<std::string>& problems) {
  std::vector<SessionEntry> entries;
  auto found = ReadRecordFile(path, [&entries](std::string_view line) { entries.push_back(ReadEntry(line)); });
  // Problems are appended, so one list can gather them across several files.
  problems.insert(problems.end(), found.begin(), found.end());
  return entries;
}

void SaveSession(const std::string& path, const std::vector<SessionEntry>& entries) {
  std::string out = "# Lexovar host: the conversations open when the messenger quit\n";
  for (const auto& entry : entries) {
    out += entry.conference ? EscapedRecord("room", {entry.room})
                            : EscapedRecord("chat", {entry.protocol, entry.accountId, entry.contactId});
  }
  // The folder is created first so that the first save into a new profile succeeds.
  CreateDirectories(FolderOf(path));
  WriteFileAtomically(path, out);
}

}  // namespace lexovar::host
