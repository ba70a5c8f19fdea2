// A Jabber account of the host as kept in PROFILE/host/jabber (one record a line, escaped as in
// platform/text_escapes.h), without its password, and the certificate fingerprints it accepts.
//   jabber<TAB>JID<TAB>server<TAB>port<TAB>resource<TAB>accepted SHA-256 fingerprint<TAB>options
// The options are words separated by commas ("direct-tls", "count-other-clients"); words this
// version does not know are skipped, and lines of earlier versions end after the fingerprint.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace lexovar::xmpp {

struct JabberAccount {
  std::string jid;                  // bare JID, user@domain
  std::string server;               // empty: found from the JID's domain
  int port = 0;                     // 0: the standard port
  std::string resource;              // empty: a random one for each client (see SessionResource)
  std::string acceptedFingerprint;  // lower-case hex without colons; empty: none accepted
  bool directTls = false;           // the server set by hand speaks TLS at once (XEP-0368)
  // Messages the user sends from the account's other clients, copied here by the server
  // (XEP-0280), are counted too. Off by default: the other client may count them itself.
  bool countOtherClients = false;
};

// The 64 lower-case hex digits of a SHA-256 fingerprint written with or without colons, in either
// case. Throws std::invalid_argument when it is no such fingerprint.
std::string NormalizeFingerprint(const std::string& text);
// Colon-separated upper-case pairs, as openssl prints them.
std::string PrintableFingerprint(const std::string& normalized);

// A bare JID's node ("anna" of "anna@example.org/home") and the JID without its resource.
std::string NodeOf(const std::string& jid);
std::string BareJid(const std::string& jid);
// The account id of a JID: its bare part, case-folded and in composed form as XMPP compares
// addresses (PRECIS for the node, lower case for the domain, without a trailing dot), so that
// "Bob@LOCALHOST" and "bob@localhost/phone" are one contact.
std::string NormalizedBareJid(std::string_view jid);
// True for node@domain with both parts present and no spaces.
bool LooksLikeJid(const std::string& text);

// Damaged lines are skipped and described in `problems`; a missing file gives no accounts.
std::vector<JabberAccount> LoadJabberAccounts(const std::string& path, std::vector<std::string>& problems);
// Written atomically; throws std::runtime_error when it cannot be.
void SaveJabberAccounts(const std::string& path, const std::vector<JabberAccount>& accounts);

// The JIDs each account has blocked, kept in PROFILE/host/jabber-blocked:
//   blocked<TAB>account JID<TAB>blocked JID
using BlockedJids = std::map<std::string, std::set<std::string>>;
BlockedJids LoadBlockedJids(const std::string& path, std::vector<std::string>& problems);
void SaveBlockedJids(const std::string& path, const BlockedJids& blocked);

}  // namespace lexovar::xmpp
