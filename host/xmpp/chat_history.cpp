// The history of the Jabber chats and rooms, kept in the host's profile.
#include "host/xmpp/chat_history.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/record_lines.h"
#include "platform/text_escapes.h"
#include "platform/files.h"

namespace lexovar::xmpp {

std::string FileNameOfJid(const std::string& jid) {
  std::string name;
  for (const char c : jid) {
    const auto byte = static_cast<unsigned char>(c);
    // A "." is kept only once something has been written, so a name never starts with a dot; every
    // byte of 0x80 and above is escaped, even one that isalnum accepts.
    const bool plain = std::isalnum(byte) != 0 || c == '@' || c == '-' || c == '_' || (c == '.' && !name.empty());
    if (plain && byte < 0x80) {
      name += c;
      continue;
    }
    char escaped[4];
    // Three characters and the terminator fit in `escaped`, e.g. "/" becomes "%2F".
    std::snprintf(escaped, sizeof escaped, "%%%02X", byte);
    name += escaped;
  }
  // A long JID (or one of many escaped letters) would not fit in a file name.
  return name.empty() ? std::string("%") : FittingFileName(name, "");
}

ChatHistory::ChatHistory(std::string profileHostFolder) : FFolder(std::move(profileHostFolder) + "jabber-history/") {}

// No exception may leave a destructor, so a failed save is only printed to stderr.
ChatHistory::~ChatHistory() {
  try {
    Save();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
  }
}

std::string ChatHistory::FileOf(const std::string& account, const std::string& peer) const {
  return FFolder + FileNameOfJid(account) + "/" + FileNameOfJid(peer);
}

// Each file is read once and then served from FContents; a missing or unreadable file counts as
// empty. The returned reference stays valid because std::map entries do not move when others are
// inserted.
std::string& ChatHistory::Content(const std::string& file) {
  const auto found = FContents.find(file);
  if (found != FContents.end()) return found->second;
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return FContents[file] = text.str();
}

std::vector<HistoryLine> ChatHistory::Read(const std::string& account, const std::string& peer,
                                           std::vector<std::string>& problems) {
  const std::string file = FileOf(account, peer);
  // Reads the cached text, so lines that were appended but not yet saved are included.
  std::istringstream in(Content(file));
  std::vector<HistoryLine> lines;
  ForEachRecordLine(in, [&](size_t number, std::string_view record) {
    try {
      // Four fields: the kind, the time, who and the text.
      const auto fields = ReadEscapedFields(record, 4);
      const QDateTime time = QDateTime::fromString(QString::fromStdU16String(fields[1]), Qt::ISODate);
      if (!time.isValid()) throw std::invalid_argument("no time stamp");
      // Times are stored in UTC and handed back in local time.
      lines.push_back(HistoryLine{time.toLocalTime(), QString::fromStdU16String(fields[2]), QString::fromStdU16String(fields[3])});
    } catch (const std::invalid_argument& error) {
      problems.push_back(file + ":" + std::to_string(number) + ": " + error.what() + " (line skipped)");
    }
  });
  return lines;
}

void ChatHistory::Append(const std::string& account, const std::string& peer, const HistoryLine& line) {
  const std::string file = FileOf(account, peer);
  std::string& content = Content(file);
  // A new or empty file gets its header comment before its first message.
  if (content.empty()) content = "# Lexovar host: Jabber history\n";
  content += EscapedRecord("message", {line.time.toUTC().toString(Qt::ISODate).toStdU16String(),
                                             line.who.toStdU16String(), line.text.toStdU16String()});
  // The file is only marked here; nothing is written until Save.
  FPending.insert(file);
}

void ChatHistory::Save() {
  std::string failures;
  std::set<std::string> failed;
  for (const std::string& file : FPending) {
    try {
      CreateDirectories(FolderOf(file));
      WriteFileAtomically(file, FContents[file]);
    } catch (const std::runtime_error& error) {
      failures += (failures.empty() ? "" : "; ") + std::string(error.what());
      failed.insert(file);
    }
  }
  // Only the files that failed stay pending, so the next Save retries them and does not rewrite
  // the rest.
  FPending = std::move(failed);
  if (!failures.empty()) throw std::runtime_error(failures);
}

}  // namespace lexovar::xmpp
