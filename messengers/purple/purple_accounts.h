// How libpurple's accounts and conversations are named in the stores: the protocol by its
// libpurple id (and server), a partner as `ID - Name`, a chat as a conference under its name.
#pragma once

#include <string>
#include <string_view>

namespace lexovar::purple {

// The store's protocol name for a libpurple protocol id; `accountUser` is the account's user name
// (user@server for XMPP, nick@server for IRC), `connectServer` the server it connects to, if set.
// A protocol the stores have no table for is counted under "None".
std::u16string StoreProtocolName(std::string_view protocolId, std::string_view accountUser,
                                 std::string_view connectServer);

// An IRC account's server: what follows the first '@' of its user name.
std::string_view IrcServer(std::string_view accountUser);

// The plain text of a message written as HTML: tags out, entities decoded; UTF-8 in and out.
std::string PlainTextOfHtml(const char* html);

// The words a message says: its plain text without the leading "/me " that shows it as an action.
std::string SaidText(const char* html);

}  // namespace lexovar::purple
