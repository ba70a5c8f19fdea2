// The command line's Jabber runs: add an account to the profile, and send messages through the
// profile's Jabber account, handing each to the plug-in once the server has taken it.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "host/plugin_host.h"
#include "platform/profile_paths.h"
#include "host/xmpp/jabber_account.h"

namespace lexovar::xmpp {

// Adds or replaces the account of `account.jid`, with the password read from `passwordFile`
// (its first line). Throws std::runtime_error or std::invalid_argument saying what is wrong.
void AddJabberAccount(const ProfilePaths& paths, JabberAccount account, const std::string& passwordFile);

struct MessageToSend {
  std::string to;    // contact JID or room JID
  std::string name;  // the contact's name when the roster has none
  std::u16string text;
  bool conference = false;
};

// The chat and conference lines of a replay file whose contact or room is a JID; the others are
// reported on `errors` and skipped.
std::vector<MessageToSend> ReadMessagesForXmpp(const std::string& replayFile, std::ostream& errors);

// Logs in with the profile's (first) Jabber account, sends the messages, and hands each to the
// plug-in once the server has taken it. True when all were taken; otherwise the reason is on
// `errors` (no account, no connection, refused login, untrusted certificate, no progress for
// 30 seconds).
bool SendThroughJabber(host::PluginHost& host, const ProfilePaths& paths, const std::vector<MessageToSend>& messages,
                       std::ostream& out, std::ostream& errors);

}  // namespace lexovar::xmpp
