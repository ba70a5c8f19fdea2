// Names of libpurple's accounts and conversations in the stores.
#include "messengers/purple/purple_accounts.h"

#include <array>
#include <utility>

#include <glib.h>
#include <util.h>

namespace lexovar::purple {

namespace {

std::string_view Domain(std::string_view user) {
  const size_t at = user.find('@');
  if (at == std::string_view::npos) return {};
  std::string_view domain = user.substr(at + 1);
  return domain.substr(0, domain.find('/'));
}

// Matches whole host names only, ignoring ASCII case. The sizes must be equal first, so
// "mail.gmail.com" does not match, and the compare never reads past either view.
bool IsGoogleServer(std::string_view server) {
  for (std::string_view google : {"gmail.com", "googlemail.com", "talk.google.com"}) {
    if (server.size() == google.size() && g_ascii_strncasecmp(server.data(), google.data(), google.size()) == 0)
      return true;
  }
  return false;
}

// libpurple's own protocols and the third-party ones Debian packages or people commonly add.
constexpr std::array<std::pair<std::string_view, std::u16string_view>, 24> ProtocolsById{{
    {"prpl-irc", u"IRC"},
    {"prpl-icq", u"ICQ"},
    {"prpl-mra", u"Mail.ru Agent"},
    {"prpl-ostin-mrim", u"Mail.ru Agent"},
    {"prpl-eionrobb-discord", u"Discord"},
    {"prpl-telegram", u"Telegram"},
    {"prpl-hehoe-whatsmeow", u"WhatsApp"},
    {"prpl-facebook", u"Facebook Messenger"},
    {"prpl-eionrobb-instagram", u"Instagram"},
    {"prpl-hehoe-signald", u"Signal"},
    {"prpl-slack", u"Slack"},
    {"prpl-eionrobb-slack", u"Slack"},
    {"prpl-gg", u"Gadu-Gadu"},
    {"prpl-novell", u"GroupWise"},
    {"prpl-simple", u"SIMPLE"},
    {"prpl-zephyr", u"Zephyr"},
    {"prpl-bonjour", u"Bonjour"},
    {"prpl-meanwhile", u"Sametime"},
    {"prpl-eionrobb-rocketchat", u"Rocket.Chat"},
    {"prpl-sipe", u"Skype for Business"},
    {"prpl-mm-sms", u"SMS"},
    {"prpl-matrix", u"Matrix"},
    {"prpl-eionrobb-mattermost", u"Mattermost"},
    {"prpl-steam-mobile", u"Steam"},
}};

// This is both the name that unlisted protocols are stored under and the value StoreChat tests
// before appending the protocol id. Changing it changes both.
constexpr std::u16string_view OtherProtocolName = u"Other";

// XMPP alone is split by host: the second name is chosen when either the account's domain or the
// connect server is a listed host. Every other id is searched linearly in the table. Ids that
// share a name, such as the two "Slack" rows, put their partners under one protocol.
std::u16string StoreProtocolName(std::string_view protocolId, std::string_view accountUser, std::string_view connectServer) {
  if (protocolId == "prpl-jabber") {
    return IsGoogleServer(Domain(accountUser)) || IsGoogleServer(connectServer) ? u"Google Talk" : u"Jabber";
  }
  for (const auto& [id, name] : ProtocolsById) {
    if (id == protocolId) return std::u16string(name);
  }
  return std::u16string(OtherProtocolName);
}

}  // namespace

TStoreChat StoreChat(std::string_view protocolId, std::string_view accountUser, std::string_view connectServer,
                     std::string_view partnerId) {
  // The partner id is copied, so the result holds no view into the caller's strings.
  TStoreChat chat{StoreProtocolName(protocolId, accountUser, connectServer), std::string(partnerId)};
  // One folder holds the partners of every protocol without a table of its own.
  if (chat.Protocol == OtherProtocolName) chat.PartnerId += " (" + std::string(protocolId) + ")";
  return chat;
}

std::string_view IrcServer(std::string_view accountUser) {
  const size_t at = accountUser.find('@');
  return at == std::string_view::npos ? std::string_view() : accountUser.substr(at + 1);
}

// A null input or a null result from the strip gives an empty string. The stripped copy belongs to
// the caller, so it is copied and then freed with g_free.
std::string PlainTextOfHtml(const char* html) {
  if (html == nullptr) return {};
  gchar* plain = purple_markup_strip_html(html);
  std::string text = plain != nullptr ? plain : "";
  g_free(plain);
  return text;
}

// "/me" must stand alone or be followed by white space. "/Me waves" becomes "waves", "/me" alone
// becomes empty, and "/meow" is kept whole. The three-character compare on c_str stops at the
// terminator, so shorter texts are safe.
std::string SaidText(const char* html) {
  std::string text = PlainTextOfHtml(html);
  // "/me" alone is an action without words.
  if (g_ascii_strncasecmp(text.c_str(), "/me", 3) == 0 && (text.size() == 3 || g_ascii_isspace(text[3])))
    text.erase(0, text.size() == 3 ? 3 : 4);
  return text;
}

}  // namespace lexovar::purple
