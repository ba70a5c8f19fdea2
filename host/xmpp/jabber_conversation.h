// What the plug-in is told of a Jabber message the server has taken, the same from the window
// and from the command line: the conversation it counts under and its text.
#pragma once

#include <string>

#include <QString>

#include "host/plugin_host.h"

namespace lexovar::xmpp {

// A chat counts under the contact's normalized bare JID and `name`; a room under its bare JID,
// so that rooms of one name on two servers stay apart.
host::Conversation JabberConversation(const QString& peer, bool conference, const QString& name);
// The message as the messenger hands it over: line breaks as CR LF.
std::u16string MessengerText(const QString& text);

}  // namespace lexovar::xmpp
