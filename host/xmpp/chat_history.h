// The history of the Jabber chats and rooms, kept in the host's profile: one file per account and
// conversation, PROFILE/host/jabber-history/ACCOUNT/PEER, one line per message:
//   message<TAB>ISO 8601 time<TAB>who<TAB>text
// Lines gather in memory and are written atomically together, so that a burst of messages does
// not rewrite a file per message.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDateTime>
#include <QString>

namespace lexovar::xmpp {

struct HistoryLine {
  QDateTime time;
  QString who;
  QString text;
};

class ChatHistory {
 public:
  explicit ChatHistory(std::string profileHostFolder);
  ~ChatHistory();  // writes what is pending; a failure is only logged then

  // The file of a conversation. The names come from the network: they are encoded so that no
  // JID leaves the history folder or names a hidden file.
  std::string FileOf(const std::string& account, const std::string& peer) const;
  std::vector<HistoryLine> Read(const std::string& account, const std::string& peer, std::vector<std::string>& problems);
  void Append(const std::string& account, const std::string& peer, const HistoryLine& line);
  // Writes the files with new lines, every one it can; throws std::runtime_error naming those
  // that failed, which stay pending.
  void Save();

 private:
  std::string& Content(const std::string& file);

  std::string FFolder;
  std::map<std::string, std::string> FContents;  // file -> its whole text, as read or extended
  std::set<std::string> FPending;
};

// A JID as a file name: letters, digits, "@", "-", "_" and "." stay, all else is %XX; a leading
// "." is encoded too. A name too long for a file is cut and given a digest of the whole.
std::string FileNameOfJid(const std::string& jid);

}  // namespace lexovar::xmpp
