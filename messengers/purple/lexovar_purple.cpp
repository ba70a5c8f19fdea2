// lexovar-purple: a libpurple core plug-in, so Pidgin and Finch alike count the words of every
// message their user sends, through the same core entry as every other front end. The windows are
// the front door's (`lexovar`), a separate program: Qt cannot live in Pidgin's GTK 2 process or in
// a terminal.
#define PURPLE_PLUGINS
#include <purple.h>

#include <ctime>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "messengers/purple/own_message_rule.h"
#include "messengers/purple/purple_accounts.h"
#include "messengers/purple/purple_texts.h"
#include "platform/utf.h"
#include "plugin/live/live_counting.h"

namespace lexovar::purple {

namespace {

constexpr char PluginId[] = "core-lexovar";
constexpr char PrefsFolder[] = "/plugins/core/lexovar";
constexpr char ProfilePref[] = "/plugins/core/lexovar/profile";
constexpr char OtherDevicesPref[] = "/plugins/core/lexovar/count_other_devices";
constexpr char DebugCategory[] = "lexovar";
// How often what other programs saved into the profile is read again.
constexpr guint OthersSavesSeconds = 30;

struct TPluginState {
  PurplePlugin* Plugin = nullptr;
  std::string ProfileFolder;
  std::unique_ptr<TLiveCounting> Counting;
  TOwnMessageRule Rule;
  guint AutoSaveTimer = 0;
  guint OthersSavesTimer = 0;
  PurpleCmdId ActionCommand = 0;
};

TPluginState State;

std::string ChosenProfileFolder() {
  const char* named = purple_prefs_get_string(ProfilePref);
  return named != nullptr && named[0] != '\0' ? std::string(named) : TLiveCounting::DefaultProfileFolder();
}

void StopTimers() {
  for (guint* timer : {&State.AutoSaveTimer, &State.OthersSavesTimer}) {
    if (*timer != 0) purple_timeout_remove(*timer);
    *timer = 0;
  }
}

gboolean AutoSaveTick(gpointer) {
  if (State.Counting) State.Counting->Save();
  return TRUE;
}

gboolean OthersSavesTick(gpointer) {
  if (State.Counting) State.Counting->ReadOthersSaves();
  return TRUE;
}

// Opens the profile the preference names; throws EPluginError when it cannot be used.
void OpenProfile() {
  StopTimers();
  State.Counting.reset();  // saves what the previous profile had unsaved
  State.ProfileFolder = ChosenProfileFolder();
  State.Counting = std::make_unique<TLiveCounting>(State.ProfileFolder);
  if (const int seconds = State.Counting->AutoSaveSeconds(); seconds > 0)
    State.AutoSaveTimer = purple_timeout_add_seconds(static_cast<guint>(seconds), AutoSaveTick, nullptr);
  State.OthersSavesTimer = purple_timeout_add_seconds(OthersSavesSeconds, OthersSavesTick, nullptr);
  purple_debug_info(DebugCategory, "counting into the profile %s\n", State.ProfileFolder.c_str());
}

void CloseProfile() {
  StopTimers();
  State.Counting.reset();
}

struct TPartner {
  std::string Id;
  std::string Name;  // when the buddy list has no alias
};

// A direct message's partner: an IRC nick on its server; else the partner as libpurple knows them
// everywhere (an XMPP contact's bare address, whichever device wrote), except someone in a room,
// who is known only there (room@service/nick) and by the nick.
TPartner Partner(PurpleAccount* account, const std::string& protocolId, const std::string& name) {
  if (protocolId == "prpl-irc") return {name + "@" + std::string(IrcServer(purple_account_get_username(account))), name};
  const char* normalizedName = purple_normalize(account, name.c_str());  // a buffer the next call reuses
  if (normalizedName == nullptr) return {name, name};
  const std::string normalized = normalizedName;
  const size_t slash = name.find('/');
  if (slash != std::string::npos &&
      purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, normalized.c_str(), account) != nullptr)
    return {name, name.substr(slash + 1)};
  return {normalized, normalized};
}

// The message as the core entry takes it: who it went to, under which protocol, its plain text.
TSentMessage SentMessage(PurpleConversation* conversation, const std::string& plainText) {
  PurpleAccount* account = purple_conversation_get_account(conversation);
  const std::string protocolId = purple_account_get_protocol_id(account);
  const char* user = purple_account_get_username(account);
  const char* connectServer = purple_account_get_string(account, "connect_server", "");
  const std::string name = purple_conversation_get_name(conversation);
  TSentMessage message;
  message.UnixTime = std::time(nullptr);
  message.Text = Utf8ToUtf16Replacing(plainText);
  if (purple_conversation_get_type(conversation) == PURPLE_CONV_TYPE_CHAT) {
    message.Conference = true;
    // IRC names a channel only within its server.
    message.AccountName = Utf8ToUtf16Replacing(protocolId == "prpl-irc" ? name + "@" + std::string(IrcServer(user)) : name);
    return message;
  }
  const TPartner partner = Partner(account, protocolId, name);
  const TStoreChat chat = StoreChat(protocolId, user, connectServer != nullptr ? connectServer : "", partner.Id);
  PurpleBuddy* buddy = purple_find_buddy(account, name.c_str());
  const char* alias = buddy != nullptr ? purple_buddy_get_alias(buddy) : nullptr;
  message.Protocol = chat.Protocol;
  message.AccountId = Utf8ToUtf16Replacing(chat.PartnerId);
  message.AccountName = Utf8ToUtf16Replacing(alias != nullptr && alias[0] != '\0' ? alias : partner.Name.c_str());
  return message;
}

PurpleConversation* ImConversation(PurpleAccount* account, const char* receiver) {
  return purple_find_conversation_with_account(PURPLE_CONV_TYPE_IM, receiver, account);
}

PurpleConversation* ChatConversation(PurpleAccount* account, int id) {
  PurpleConnection* connection = purple_account_get_connection(account);
  return connection != nullptr ? purple_find_chat(connection, id) : nullptr;
}

// The send ends inside the call that started it; when `sent-*-msg` did not close it by then,
// another plug-in took the message over.
gboolean CloseAbandonedSend(gpointer conversation) {
  State.Rule.SendAbandoned(conversation);
  return FALSE;
}

void SendStarted(PurpleConversation* conversation) {
  if (conversation == nullptr) return;
  State.Rule.SendStarted(conversation);
  purple_timeout_add(0, CloseAbandonedSend, conversation);
}

void SendingIm(PurpleAccount* account, const char* receiver, char**, gpointer) {
  SendStarted(ImConversation(account, receiver));
}

void SendingChat(PurpleAccount* account, char**, int id, gpointer) { SendStarted(ChatConversation(account, id)); }

void SentIm(PurpleAccount* account, const char* receiver, const char* message, gpointer) {
  if (PurpleConversation* conversation = ImConversation(account, receiver))
    State.Rule.SendFinished(conversation, SaidText(message));
}

void SentChat(PurpleAccount* account, const char* message, int id, gpointer) {
  if (PurpleConversation* conversation = ChatConversation(account, id))
    State.Rule.SendFinished(conversation, SaidText(message));
}

struct TCommandSend {
  PurpleConversation* Conversation;
  std::string Text;
};

// A command's send ends inside the command too, with no signal: an action the protocol did not
// write by then is awaited as the server's echo.
gboolean FinishCommandSend(gpointer data) {
  const std::unique_ptr<TCommandSend> send(static_cast<TCommandSend*>(data));
  State.Rule.SendFinished(send->Conversation, send->Text);
  return FALSE;
}

// `/me ACTION`: a protocol's own command may send and write the action without libpurple's send
// signals (IRC did before libpurple 2.11), so the send is noted here, before the protocol's command
// or the messenger's runs; where the signals do come, they note the same send again. A "/me" with
// no words does not reach it: libpurple answers it as the messenger always did.
PurpleCmdRet ActionCommand(PurpleConversation* conversation, const gchar*, gchar** args, gchar**, void*) {
  if (conversation == nullptr || args == nullptr || args[0] == nullptr) return PURPLE_CMD_RET_CONTINUE;
  State.Rule.SendStarted(conversation);
  purple_timeout_add(0, FinishCommandSend, new TCommandSend{conversation, args[0]});
  return PURPLE_CMD_RET_CONTINUE;
}

void Wrote(PurpleAccount*, const char*, const char* message, PurpleConversation* conversation,
           PurpleMessageFlags flags, gpointer) {
  if (conversation == nullptr || !State.Counting) return;
  const std::string plain = SaidText(message);
  if (!State.Rule.ShouldCount(conversation, flags, plain)) return;
  State.Counting->Count(SentMessage(conversation, plain));
}

void DeletingConversation(PurpleConversation* conversation, gpointer) { State.Rule.Forget(conversation); }

void ProfilePrefChanged(const char*, PurplePrefType, gconstpointer, gpointer) {
  try {
    OpenProfile();
  } catch (const std::exception& error) {
    purple_debug_error(DebugCategory, "%s\n", error.what());
    purple_notify_error(State.Plugin, Text(PurpleText::Name), Text(PurpleText::ProfileUnusable), error.what());
  }
}

void OtherDevicesPrefChanged(const char*, PurplePrefType, gconstpointer value, gpointer) {
  State.Rule.CountOtherDevices(GPOINTER_TO_INT(value) != 0);
}

// Starts the front door on the profile, opening `window` of the plug-in when one is named.
void StartFrontDoor(const char* window) {
  if (State.Counting) State.Counting->Save();  // so that it shows what was counted until now
  gchar* program = g_find_program_in_path("lexovar");
  if (program == nullptr) {
    purple_notify_error(State.Plugin, Text(PurpleText::Name), Text(PurpleText::FrontDoorMissing), nullptr);
    return;
  }
  std::vector<gchar*> arguments{program, const_cast<gchar*>("--profile"), State.ProfileFolder.data()};
  if (window != nullptr) {
    arguments.push_back(const_cast<gchar*>("--open"));
    arguments.push_back(const_cast<gchar*>(window));
  }
  arguments.push_back(nullptr);
  GError* error = nullptr;
  if (!g_spawn_async(nullptr, arguments.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, nullptr, &error)) {
    purple_notify_error(State.Plugin, Text(PurpleText::Name), Text(PurpleText::FrontDoorFailed),
                        error != nullptr ? error->message : nullptr);
    if (error != nullptr) g_error_free(error);
  }
  g_free(program);
}

void YourWordsAction(PurplePluginAction*) { StartFrontDoor(nullptr); }
void StatisticsAction(PurplePluginAction*) { StartFrontDoor("statistics"); }
void InsightsAction(PurplePluginAction*) { StartFrontDoor("insights"); }
void ReportAction(PurplePluginAction*) { StartFrontDoor("report"); }

GList* Actions(PurplePlugin*, gpointer) {
  GList* actions = nullptr;
  actions = g_list_append(actions, purple_plugin_action_new(Text(PurpleText::YourWords), YourWordsAction));
  actions = g_list_append(actions, purple_plugin_action_new(Text(PurpleText::Statistics), StatisticsAction));
  actions = g_list_append(actions, purple_plugin_action_new(Text(PurpleText::Insights), InsightsAction));
  actions = g_list_append(actions, purple_plugin_action_new(Text(PurpleText::Report), ReportAction));
  return actions;
}

PurplePluginPrefFrame* PreferenceFrame(PurplePlugin*) {
  PurplePluginPrefFrame* frame = purple_plugin_pref_frame_new();
  purple_plugin_pref_frame_add(frame, purple_plugin_pref_new_with_name_and_label(ProfilePref, Text(PurpleText::ProfileFolder)));
  purple_plugin_pref_frame_add(frame, purple_plugin_pref_new_with_name_and_label(OtherDevicesPref, Text(PurpleText::CountOtherDevices)));
  return frame;
}

// Another plug-in, or a test, may ask for a save: purple_plugin_ipc_call(plugin, "save", NULL).
void IpcSave() {
  if (State.Counting) State.Counting->Save();
}

void ConnectSignals(PurplePlugin* plugin) {
  void* conversations = purple_conversations_get_handle();
  purple_signal_connect(conversations, "sending-im-msg", plugin, PURPLE_CALLBACK(SendingIm), nullptr);
  purple_signal_connect(conversations, "sending-chat-msg", plugin, PURPLE_CALLBACK(SendingChat), nullptr);
  purple_signal_connect(conversations, "sent-im-msg", plugin, PURPLE_CALLBACK(SentIm), nullptr);
  purple_signal_connect(conversations, "sent-chat-msg", plugin, PURPLE_CALLBACK(SentChat), nullptr);
  purple_signal_connect(conversations, "wrote-im-msg", plugin, PURPLE_CALLBACK(Wrote), nullptr);
  purple_signal_connect(conversations, "wrote-chat-msg", plugin, PURPLE_CALLBACK(Wrote), nullptr);
  purple_signal_connect(conversations, "deleting-conversation", plugin, PURPLE_CALLBACK(DeletingConversation), nullptr);
  purple_prefs_connect_callback(plugin, ProfilePref, ProfilePrefChanged, nullptr);
  purple_prefs_connect_callback(plugin, OtherDevicesPref, OtherDevicesPrefChanged, nullptr);
}

gboolean Load(PurplePlugin* plugin) {
  State.Plugin = plugin;
  State.Rule = TOwnMessageRule(purple_prefs_get_bool(OtherDevicesPref));
  try {
    OpenProfile();
  } catch (const std::exception& error) {
    purple_debug_error(DebugCategory, "%s\n", error.what());
    g_free(plugin->error);
    plugin->error = g_strdup_printf("%s %s", Text(PurpleText::ProfileUnusable), error.what());
    return FALSE;
  }
  ConnectSignals(plugin);
  State.ActionCommand = purple_cmd_register(
      "me", "s", PURPLE_CMD_P_PLUGIN,
      static_cast<PurpleCmdFlag>(PURPLE_CMD_FLAG_IM | PURPLE_CMD_FLAG_CHAT), nullptr,
      PURPLE_CMD_FUNC(ActionCommand), Text(PurpleText::ActionCommandHelp), nullptr);
  purple_plugin_ipc_register(plugin, "save", PURPLE_CALLBACK(IpcSave), purple_marshal_VOID, nullptr, 0);
  return TRUE;
}

gboolean Unload(PurplePlugin* plugin) {
  purple_plugin_ipc_unregister_all(plugin);
  if (State.ActionCommand != 0) purple_cmd_unregister(State.ActionCommand);
  State.ActionCommand = 0;
  purple_prefs_disconnect_by_handle(plugin);
  CloseProfile();  // saves; libpurple disconnects the signals itself
  State.Rule = TOwnMessageRule();
  return TRUE;
}

PurplePluginUiInfo PreferencesInfo{PreferenceFrame, 0, nullptr, nullptr, nullptr, nullptr, nullptr};

PurplePluginInfo Info{};

void Initialise(PurplePlugin*) {
  Info.magic = PURPLE_PLUGIN_MAGIC;
  Info.major_version = PURPLE_MAJOR_VERSION;
  Info.minor_version = PURPLE_MINOR_VERSION;
  Info.type = PURPLE_PLUGIN_STANDARD;
  Info.priority = PURPLE_PRIORITY_DEFAULT;
  Info.id = const_cast<char*>(PluginId);
  Info.name = const_cast<char*>(Text(PurpleText::Name));
  Info.version = const_cast<char*>(LEXOVAR_VERSION);
  Info.summary = const_cast<char*>(Text(PurpleText::Summary));
  Info.description = const_cast<char*>(Text(PurpleText::Description));
  Info.author = const_cast<char*>("Lexovar II");
  Info.homepage = const_cast<char*>("");
  Info.load = Load;
  Info.unload = Unload;
  Info.prefs_info = &PreferencesInfo;
  Info.actions = Actions;
  purple_prefs_add_none(PrefsFolder);
  purple_prefs_add_string(ProfilePref, "");
  purple_prefs_add_bool(OtherDevicesPref, FALSE);
}

}  // namespace

}  // namespace lexovar::purple

extern "C" {
PURPLE_INIT_PLUGIN(lexovar, lexovar::purple::Initialise, lexovar::purple::Info)
}
