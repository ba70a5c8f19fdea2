// What the plug-in is told of a Jabber message the server has taken.
#include "host/xmpp/jabber_conversation.h"

#include "host/xmpp/jabber_account.h"

namespace lexovar::xmpp {

host::Conversation JabberConversation(const QString& peer, bool conference, const QString& name) {
  // The peer becomes its normalized bare JID, so "Bob@LOCALHOST/phone" and "bob@localhost" count
  // under one contact or room.
  const QString bare = QString::fromStdString(NormalizedBareJid(peer.toStdString()));
  host::Conversation conversation;
  conversation.conference = conference;
  // A room sets only `room`; protocol, contact id and name stay empty.
  if (conference) {
    conversation.room = bare.toStdU16String();
    return conversation;
  }
  conversation.protocol = u"Jabber";
  conversation.contactId = bare.toStdU16String();
  conversation.contactName = (name.isEmpty() ? bare.section(u'@', 0, 0) : name).toStdU16String();
  return conversation;
}

std::u16string MessengerText(const QString& text) {
  // CR LF is turned into LF first, so the second replace cannot make "\r\n" into "\r\r\n".
  return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n")).toStdU16String();
}

}  // namespace lexovar::xmpp
