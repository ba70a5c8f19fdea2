// A messenger on libpurple's null interface for tests: no windows, GLib's event loop, a user folder
// of its own. It loads lexovar-purple into a profile and obeys commands read from standard input,
// one a line, fields parted by tabs; it reports what happens on standard output, the same way:
//   jabber NAME USER@DOMAIN/RESOURCE PASSWORD PORT  an XMPP account on 127.0.0.1:PORT -> connected NAME
//   irc NAME NICK PORT                     an IRC account on 127.0.0.1:PORT, enabled   -> connected NAME
//   unlisted NAME USER                     an account on the program's own protocol (prpl-lexovar-test, which
//                                          no table knows: it connects at once and takes every IM as sent)
//                                                                                      -> connected NAME
//   buddy NAME WHO ALIAS                   puts WHO on the buddy list under ALIAS
//   connect NAME                           connects an account again after it lost its server
//   im NAME WHO TEXT                       sends TEXT (HTML) to WHO
//   join NAME ROOM                         joins a room (XMPP room@service/nick, IRC #channel) -> joined NAME CONV
//   say NAME CONV TEXT                     says TEXT in the chat CONV
//   command NAME CONV LINE                 runs LINE (no slash, plain text) as a command typed in the
//                                          chat or direct conversation CONV, as Pidgin and Finch do; when
//                                          libpurple refuses it -> command-failed NAME ERROR STATUS
//   leave NAME CONV                        leaves the XMPP room CONV; its conversation stays -> left NAME
//   save                                   asks lexovar-purple to save              -> saved
//   profile FOLDER                         sets lexovar-purple's profile preference
//   quit                                   quits libpurple (lexovar-purple saves) and exits
// Reports besides: `wrote NAME CONV FLAGS TEXT` for each message written into a conversation,
// `disconnected NAME` when an account loses its connection, `ready` when the plug-in is loaded.
//
// purple_test_client USER-FOLDER PLUGIN-FOLDER PROFILE [OTHER-DEVICES(0|1)]
#define PURPLE_PLUGINS
#include <purple.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char UiId[] = "lexovar-test";

std::map<std::string, PurpleAccount*> Accounts;
GMainLoop* Loop = nullptr;

void Report(const std::vector<std::string>& fields) {
  std::string line;
  for (const std::string& field : fields) {
    if (!line.empty()) line += '\t';
    for (char c : field) line += c == '\n' || c == '\t' || c == '\r' ? ' ' : c;
  }
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

std::string NameOf(PurpleAccount* account) {
  for (const auto& [name, known] : Accounts)
    if (known == account) return name;
  return "?";
}

// GLib's event loop for libpurple, as every GLib front end gives it.
struct TInputClosure {
  PurpleInputFunction Function;
  gpointer Data;
};

gboolean InvokeInput(GIOChannel* source, GIOCondition condition, gpointer data) {
  auto* closure = static_cast<TInputClosure*>(data);
  int purpleCondition = 0;
  if (condition & (G_IO_IN | G_IO_HUP | G_IO_ERR)) purpleCondition |= PURPLE_INPUT_READ;
  if (condition & (G_IO_OUT | G_IO_HUP | G_IO_ERR | G_IO_NVAL)) purpleCondition |= PURPLE_INPUT_WRITE;
  closure->Function(closure->Data, g_io_channel_unix_get_fd(source), static_cast<PurpleInputCondition>(purpleCondition));
  return TRUE;
}

guint AddInput(gint fd, PurpleInputCondition condition, PurpleInputFunction function, gpointer data) {
  auto* closure = g_new0(TInputClosure, 1);
  closure->Function = function;
  closure->Data = data;
  int glibCondition = 0;
  if (condition & PURPLE_INPUT_READ) glibCondition |= G_IO_IN | G_IO_HUP | G_IO_ERR;
  if (condition & PURPLE_INPUT_WRITE) glibCondition |= G_IO_OUT | G_IO_HUP | G_IO_ERR | G_IO_NVAL;
  GIOChannel* channel = g_io_channel_unix_new(fd);
  const guint id = g_io_add_watch_full(channel, G_PRIORITY_DEFAULT, static_cast<GIOCondition>(glibCondition),
                                       InvokeInput, closure, g_free);
  g_io_channel_unref(channel);
  return id;
}

PurpleEventLoopUiOps EventLoop{g_timeout_add, g_source_remove, AddInput, g_source_remove, nullptr,
                               g_timeout_add_seconds, nullptr, nullptr, nullptr};

void SignedOn(PurpleConnection* connection, gpointer) { Report({"connected", NameOf(purple_connection_get_account(connection))}); }
void SignedOff(PurpleConnection* connection, gpointer) { Report({"disconnected", NameOf(purple_connection_get_account(connection))}); }

void Wrote(PurpleAccount* account, const char*, const char* message, PurpleConversation* conversation,
           PurpleMessageFlags flags, gpointer) {
  Report({"wrote", NameOf(account), purple_conversation_get_name(conversation), std::to_string(flags), message ? message : ""});
}

gboolean ReceivingIq(PurpleConnection* connection, const char*, const char* id, const char*, xmlnode*, gpointer) {
  if (id == nullptr || std::string(id) != "lexovar-left") return FALSE;
  Report({"left", NameOf(purple_connection_get_account(connection))});
  return TRUE;
}

void ChatJoined(PurpleConversation* conversation, gpointer) {
  Report({"joined", NameOf(purple_conversation_get_account(conversation)), purple_conversation_get_name(conversation)});
}

// The protocol of a plug-in that people may install and no table knows.
constexpr char UnlistedProtocolId[] = "prpl-lexovar-test";

GList* UnlistedStatusTypes(PurpleAccount*) {
  GList* types = g_list_append(nullptr, purple_status_type_new(PURPLE_STATUS_AVAILABLE, nullptr, nullptr, TRUE));
  return g_list_append(types, purple_status_type_new(PURPLE_STATUS_OFFLINE, nullptr, nullptr, TRUE));
}

const char* UnlistedIcon(PurpleAccount*, PurpleBuddy*) { return "lexovar-test"; }
void UnlistedLogin(PurpleAccount* account) { purple_connection_set_state(purple_account_get_connection(account), PURPLE_CONNECTED); }
void UnlistedClose(PurpleConnection*) {}
int UnlistedSendIm(PurpleConnection*, const char*, const char*, PurpleMessageFlags) { return 1; }

PurplePluginProtocolInfo UnlistedProtocol{};
PurplePluginInfo UnlistedPlugin{};

void RegisterUnlistedProtocol() {
  UnlistedProtocol.struct_size = sizeof(PurplePluginProtocolInfo);
  UnlistedProtocol.options = OPT_PROTO_NO_PASSWORD;
  UnlistedProtocol.list_icon = UnlistedIcon;
  UnlistedProtocol.status_types = UnlistedStatusTypes;
  UnlistedProtocol.login = UnlistedLogin;
  UnlistedProtocol.close = UnlistedClose;
  UnlistedProtocol.send_im = UnlistedSendIm;
  UnlistedPlugin.magic = PURPLE_PLUGIN_MAGIC;
  UnlistedPlugin.major_version = PURPLE_MAJOR_VERSION;
  UnlistedPlugin.minor_version = PURPLE_MINOR_VERSION;
  UnlistedPlugin.type = PURPLE_PLUGIN_PROTOCOL;
  UnlistedPlugin.priority = PURPLE_PRIORITY_DEFAULT;
  UnlistedPlugin.id = const_cast<char*>(UnlistedProtocolId);
  UnlistedPlugin.name = const_cast<char*>("Lexovar test protocol");
  UnlistedPlugin.version = const_cast<char*>("1");
  UnlistedPlugin.extra_info = &UnlistedProtocol;
  // As PURPLE_INIT_PLUGIN registers a protocol built into the program; the next probe adds it.
  PurplePlugin* plugin = purple_plugin_new(TRUE, nullptr);
  plugin->info = &UnlistedPlugin;
  purple_plugin_load(plugin);
  purple_plugin_register(plugin);
}

PurpleAccount* AddAccount(const std::string& name, const std::string& user, const char* protocol, int port) {
  PurpleAccount* account = purple_account_new(user.c_str(), protocol);
  purple_account_set_int(account, "port", port);
  purple_accounts_add(account);
  Accounts[name] = account;
  return account;
}

PurpleConversation* FindChat(PurpleAccount* account, const std::string& name) {
  return purple_find_conversation_with_account(PURPLE_CONV_TYPE_CHAT, name.c_str(), account);
}

void Join(PurpleAccount* account, const std::string& room) {
  PurpleConnection* connection = purple_account_get_connection(account);
  if (connection == nullptr) return;
  GHashTable* components = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_free);
  if (std::string(purple_account_get_protocol_id(account)) == "prpl-irc") {
    g_hash_table_replace(components, g_strdup("channel"), g_strdup(room.c_str()));
  } else {
    // room@service/nick
    const size_t at = room.find('@');
    const size_t slash = room.find('/');
    g_hash_table_replace(components, g_strdup("room"), g_strdup(room.substr(0, at).c_str()));
    g_hash_table_replace(components, g_strdup("server"), g_strdup(room.substr(at + 1, slash - at - 1).c_str()));
    g_hash_table_replace(components, g_strdup("handle"), g_strdup(room.substr(slash + 1).c_str()));
  }
  serv_join_chat(connection, components);
  g_hash_table_destroy(components);
}

void Obey(const std::vector<std::string>& command) {
  const std::string& verb = command[0];
  auto argument = [&](size_t i) { return i < command.size() ? command[i] : std::string(); };
  PurpleAccount* account = Accounts.count(argument(1)) ? Accounts[argument(1)] : nullptr;
  if (verb == "jabber") {
    account = AddAccount(argument(1), argument(2), "prpl-jabber", std::atoi(argument(4).c_str()));
    purple_account_set_password(account, argument(3).c_str());
    // The certificate names localhost; the name resolves to the loopback only.
    purple_account_set_string(account, "connect_server", "localhost");
    purple_account_set_enabled(account, UiId, TRUE);
  } else if (verb == "irc") {
    account = AddAccount(argument(1), argument(2) + "@127.0.0.1", "prpl-irc", std::atoi(argument(3).c_str()));
    purple_account_set_enabled(account, UiId, TRUE);
  } else if (verb == "unlisted") {
    account = AddAccount(argument(1), argument(2), UnlistedProtocolId, 0);
    purple_account_set_enabled(account, UiId, TRUE);
  } else if (verb == "buddy" && account != nullptr) {
    purple_blist_add_buddy(purple_buddy_new(account, argument(2).c_str(), argument(3).c_str()), nullptr, nullptr, nullptr);
  } else if (verb == "connect" && account != nullptr) {
    purple_account_connect(account);
  } else if (verb == "im" && account != nullptr) {
    PurpleConversation* conversation = purple_conversation_new(PURPLE_CONV_TYPE_IM, account, argument(2).c_str());
    purple_conv_im_send(PURPLE_CONV_IM(conversation), argument(3).c_str());
  } else if (verb == "join" && account != nullptr) {
    Join(account, argument(2));
  } else if (verb == "say" && account != nullptr) {
    if (PurpleConversation* chat = FindChat(account, argument(2))) purple_conv_chat_send(PURPLE_CONV_CHAT(chat), argument(3).c_str());
  } else if (verb == "command" && account != nullptr) {
    PurpleConversation* conversation = purple_find_conversation_with_account(PURPLE_CONV_TYPE_ANY, argument(2).c_str(), account);
    if (conversation == nullptr) return;
    gchar* markup = g_markup_escape_text(argument(3).c_str(), -1);
    gchar* error = nullptr;
    const PurpleCmdStatus status = purple_cmd_do_command(conversation, argument(3).c_str(), markup, &error);
    if (status != PURPLE_CMD_STATUS_OK) Report({"command-failed", argument(1), error != nullptr ? error : "", std::to_string(status)});
    g_free(error);
    g_free(markup);
  } else if (verb == "leave" && account != nullptr) {
    PurpleConversation* chat = FindChat(account, argument(2));
    PurpleConnection* connection = purple_account_get_connection(account);
    if (chat == nullptr || connection == nullptr) return;
    serv_chat_leave(connection, purple_conv_chat_get_id(PURPLE_CONV_CHAT(chat)));
    // The room is gone for libpurple when the server's answer to the leaving arrives; a ping sent
    // after it is answered after it, on the same stream.
    const std::string ping = "<iq type='get' id='lexovar-left'><ping xmlns='urn:xmpp:ping'/></iq>";
    PURPLE_PLUGIN_PROTOCOL_INFO(purple_connection_get_prpl(connection))->send_raw(connection, ping.c_str(), static_cast<int>(ping.size()));
  } else if (verb == "save") {
    purple_plugin_ipc_call(purple_plugins_find_with_id("core-lexovar"), "save", nullptr);
    Report({"saved"});
  } else if (verb == "profile") {
    purple_prefs_set_string("/plugins/core/lexovar/profile", argument(1).c_str());
  } else if (verb == "quit") {
    g_main_loop_quit(Loop);
  } else {
    Report({"unknown", verb});
  }
}

gboolean ReadCommand(GIOChannel* input, GIOCondition, gpointer) {
  gchar* line = nullptr;
  gsize length = 0;
  if (g_io_channel_read_line(input, &line, &length, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(Loop);  // the test went away
    return FALSE;
  }
  std::string text(line, length);
  g_free(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    const size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (!fields[0].empty()) Obey(fields);
  return TRUE;
}

void ConnectReports() {
  static int handle;
  void* conversations = purple_conversations_get_handle();
  purple_signal_connect(purple_connections_get_handle(), "signed-on", &handle, PURPLE_CALLBACK(SignedOn), nullptr);
  purple_signal_connect(purple_connections_get_handle(), "signed-off", &handle, PURPLE_CALLBACK(SignedOff), nullptr);
  purple_signal_connect(conversations, "wrote-im-msg", &handle, PURPLE_CALLBACK(Wrote), nullptr);
  purple_signal_connect(conversations, "wrote-chat-msg", &handle, PURPLE_CALLBACK(Wrote), nullptr);
  purple_signal_connect(conversations, "chat-joined", &handle, PURPLE_CALLBACK(ChatJoined), nullptr);
  purple_signal_connect(purple_plugins_find_with_id("prpl-jabber"), "jabber-receiving-iq", &handle,
                        PURPLE_CALLBACK(ReceivingIq), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: purple_test_client USER-FOLDER PLUGIN-FOLDER PROFILE [OTHER-DEVICES]\n");
    return 2;
  }
  Loop = g_main_loop_new(nullptr, FALSE);
  purple_util_set_user_dir(argv[1]);
  purple_debug_set_enabled(std::getenv("LEXOVAR_PURPLE_DEBUG") != nullptr);
  purple_eventloop_set_ui_ops(&EventLoop);
  purple_plugins_add_search_path(argv[2]);
  if (!purple_core_init(UiId)) {
    std::fprintf(stderr, "libpurple did not start\n");
    return 1;
  }
  RegisterUnlistedProtocol();
  purple_set_blist(purple_blist_new());
  purple_blist_load();
  purple_plugins_probe(G_MODULE_SUFFIX);
  PurplePlugin* plugin = purple_plugins_find_with_id("core-lexovar");
  if (plugin == nullptr) {
    std::fprintf(stderr, "lexovar-purple was not found in %s\n", argv[2]);
    return 1;
  }
  purple_prefs_set_string("/plugins/core/lexovar/profile", argv[3]);
  purple_prefs_set_bool("/plugins/core/lexovar/count_other_devices", argc > 4 && argv[4][0] == '1');
  if (!purple_plugin_load(plugin)) {
    std::fprintf(stderr, "lexovar-purple did not load: %s\n", plugin->error ? plugin->error : "");
    return 1;
  }
  ConnectReports();
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), ReadCommand, nullptr);
  Report({"ready"});
  g_main_loop_run(Loop);
  purple_core_quit();
  return 0;
}
