// The host's own texts in its two languages: the ones that the plug-in asks for with message 29
// and the captions of the host's windows. "%1" marks where a window puts a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lexovar::host {

enum class HostLanguage { English, Russian };

enum class HostTextId {
  LanguageName, Ok, Cancel, OptionsItem,  // message 29: numbers 4, 11, 14, 42
  MainTitle, MenuMessenger, AddAccount, EditAccount, RemoveAccount, AddContact, RemoveContact,
  JoinConference, OpenConversation, Quit, MenuPlugins, PluginOptions, MenuView, MenuLanguage,
  HidePluginWindows, RestorePluginWindows, Conferences, Send, Me, ConferenceTitle, Protocol,
  AccountId, AccountName, ContactId, ContactName, Room, PluginLoaded, PluginNotLoaded, SaveFailed,
  AddJabberAccount, ConnectAccount, DisconnectAccount, Jid, Password, Server, Port, Resource,
  PasswordInSecretService, PasswordInFile, StateOffline, StateConnecting, StateOnline, StateReconnecting,
  CertificateTitle, CertificateQuestion, RequestsHeader, SubscriptionRequestItem, Nickname, JabberRoom,
  JabberReport, LoginRefused, NoConnection, MessageRefused, RoomRefused, JabberNotice, CertificateChangedTitle,
  CertificateChangedQuestion, ResourcePlaceholder, MessageCut, ShowWholeMessage,
  StrangerMessagesItem, DeclineRequest, BlockSender, DirectTls, CountOtherClients,
  Count
};

// Zero-terminated UTF-16; lives as long as the program.
const char16_t* HostText(HostLanguage language, HostTextId id);
// The text of message 29's number, or null for a number the host does not answer.
const char16_t* HostTextByNumber(HostLanguage language, intptr_t number);
// "English" or "Russian": the language name of text 4, the way message 28 and the profile say it.
std::u16string_view LanguageName(HostLanguage language);
// The language of such a name (case-insensitive), or none.
std::optional<HostLanguage> LanguageFromName(std::u16string_view name);

}  // namespace lexovar::host
