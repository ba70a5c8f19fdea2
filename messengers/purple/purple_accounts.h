// How libpurple's accounts and conversations are named in the stores: the protocol by its
// libpurple id (and server), a partner as `ID - Name`, a chat as a conference under its name.
#pragma once

#include <string>
#include <string_view>

namespace lexovar::purple {

// Where a one-to-one conversation counts: the store's protocol and the partner's id there.
struct TStoreChat {
  std::u16string Protocol;
  std::string PartnerId;
};

// The store's protocol for a libpurple protocol id, and the partner's id there; `accountUser` is
// the account's user name (user@server for XMPP, nick@server for IRC), `connectServer` the server
// it connects to, if set. A protocol the stores have no number for counts under "Other", with its
// id after the partner's ("bob (prpl-tox)").
TStoreChat StoreChat(std::string_view protocolId, std::string_view accountUser, std::string_view connectServer,
                     std::string_view partnerId);

// An IRC account's server: what follows the first '@' of its user name.
std::string_view IrcServer(std::string_view accountUser);

// The plain text of a message written as HTML: tags out, entities decoded; UTF-8 in and out.
std::string PlainTextOfHtml(const char* html);

// The words a message says: its plain text without the leading "/me" that shows it as an action.
std::string SaidText(const char* html);

}  // namespace lexovar::purple
