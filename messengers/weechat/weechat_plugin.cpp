// lexovar.so, the WeeChat plug-in: counts the user's own IRC lines into a Lexovar II profile
// through the core entry, saves on WeeChat's timer and at unload, and answers /lexovar in the
// buffer where it was typed.
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <weechat-plugin.h>

#include "messengers/weechat/own_line.h"
#include "platform/dynamic_library.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/texts.h"
#include "plugin/guarded_call.h"
#include "plugin/host_api.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/l10n/translations.h"
#include "plugin/live/headless_queries.h"
#include "plugin/live/live_counting.h"
#include "plugin/store/word_store.h"

#pragma GCC visibility push(default)
WEECHAT_PLUGIN_NAME("lexovar");
WEECHAT_PLUGIN_DESCRIPTION("Lexovar II: counts the words you write");
WEECHAT_PLUGIN_AUTHOR("The Lexovar II developers");
WEECHAT_PLUGIN_VERSION(LEXOVAR_VERSION);
WEECHAT_PLUGIN_LICENSE("MIT");
WEECHAT_PLUGIN_PRIORITY(1000);
struct t_weechat_plugin* weechat_plugin = nullptr;
extern "C" int weechat_plugin_init(struct t_weechat_plugin* plugin, int argc, char* argv[]);
extern "C" int weechat_plugin_end(struct t_weechat_plugin* plugin);
#pragma GCC visibility pop

namespace lexovar::weechat {

namespace {

// The texts of the commands: English, or Russian when WeeChat runs in a Russian locale.
struct TTexts {
  const char* Help;
  const char* NoWords;
  const char* NoWordsIn;
  const char* NotAConversation;
  const char* ReportWritten;
  const char* NotStarted;
};

constexpr TTexts English{
    "Lexovar II counts the words you write. Commands:\n"
    "  /lexovar top [N] [buffer]   your N most used words (20), in all or in one buffer\n"
    "  /lexovar insights [buffer]  richness and key words, of all or of one buffer\n"
    "  /lexovar report FILE        writes the HTML report to FILE",
    "No words counted yet.", "No words counted in %s yet.", "The buffer %s is not a channel or a query.", "Report written to %s.",
    "Lexovar II could not open its profile: %s"};

constexpr TTexts Russian{
    "Lexovar II считает слова, которые вы пишете. Команды:\n"
    "  /lexovar top [N] [буфер]    ваши N самых частых слов (20), во всех или в одном буфере\n"
    "  /lexovar insights [буфер]   богатство речи и ключевые слова, всех или одного буфера\n"
    "  /lexovar report ФАЙЛ        записывает отчёт HTML в ФАЙЛ",
    "Слов пока не сосчитано.", "В %s слов пока не сосчитано.", "Буфер %s — не канал и не приват.", "Отчёт записан в %s.",
    "Lexovar II не смог открыть профиль: %s"};

bool RussianLocale() {
  const char* locale = std::setlocale(LC_MESSAGES, nullptr);
  return locale != nullptr && std::string_view(locale).starts_with("ru");
}

const TTexts& Texts() { return RussianLocale() ? Russian : English; }

// The profile's counting and what the queries need of it.
class TCounting final : public IQueryContext {
 public:
  explicit TCounting(const std::string& profile) : FLive(profile) {
    // The translations of the report: the profile's copy of the plug-in, else the installed one
    // (found from this module's place), else the build's (a module loaded from its build folder).
    const std::string installed = FolderOf(ModuleFileName(nullptr, reinterpret_cast<const void*>(&weechat_plugin_init))) +
                                  "/" LEXOVAR_PLUGIN_DATA_FROM_MODULE "/Translations.ini";
    for (const std::string& file : {FLive.PluginFolder() + "Translations.ini", installed, std::string(LEXOVAR_BUILT_TRANSLATIONS)}) {
      if (!FileExists(file)) continue;
      FTranslations.Open(file);
      break;
    }
    FTranslations.ChooseStartLanguage(RussianLocale() ? u"RUSSIAN" : DefaultLanguage);
  }

  TLiveCounting& Live() { return FLive; }
  const TSettings& Settings() const override { return FLive.Settings(); }
  const std::string& Folder() const override { return FLive.PluginFolder(); }
  std::u16string Translate(std::u16string_view id) const override { return FTranslations.Translate(id); }
  ReportOptions ReportOptionsNow(size_t detailedAccounts) const override {
    char madeAt[64] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) != nullptr) std::strftime(madeAt, sizeof madeAt, "%Y-%m-%d %H:%M", &local);
    const bool russian = FTranslations.Language() == u"RUSSIAN";
    ReportOptions options{detailedAccounts, [this](std::u16string_view id) { return Translate(id); },
                          Utf8ToUtf16OrEmpty(madeAt), russian ? u"," : u".", russian ? u"\u00A0" : u","};
    SetOverTimeOfAllTime(options);
    return options;
  }

 private:
  TLiveCounting FLive;
  TTranslations FTranslations;
};

std::unique_ptr<TCounting> Counting;

std::string_view LocalVariable(struct t_gui_buffer* buffer, const char* name) {
  const char* value = weechat_buffer_get_string(buffer, name);
  return value != nullptr ? std::string_view(value) : std::string_view();
}

int CountPrintedLine(const void*, void*, struct t_gui_buffer* buffer, time_t date, int tagCount, const char** tags,
                     int, int, const char* prefix, const char* message) {
  if (!Counting) return WEECHAT_RC_OK;
  // Nothing may leave into WeeChat's C code: a failure goes to the profile's error log.
  GuardedCall([&] {
    TPrintedLine line{LocalVariable(buffer, "plugin"),          LocalVariable(buffer, "localvar_type"),
                      LocalVariable(buffer, "localvar_server"), LocalVariable(buffer, "localvar_channel"),
                      LocalVariable(buffer, "localvar_nick"),   {},
                      prefix != nullptr ? prefix : "",          message != nullptr ? message : "",
                      date};
    for (int i = 0; i < tagCount; ++i) line.Tags.emplace_back(tags[i]);
    if (const std::optional<TSentMessage> own = OwnMessage(line)) Counting->Live().Count(*own);
  });
  return WEECHAT_RC_OK;
}

int SaveOnTimer(const void*, void*, int) {
  if (Counting) Counting->Live().Save();
  return WEECHAT_RC_OK;
}

// A buffer named as /buffer names it: its full name (irc.libera.#rust), its name (libera.#rust),
// or a channel or nick of the current buffer's server.
struct t_gui_buffer* FindBuffer(struct t_gui_buffer* current, const std::string& name) {
  if (struct t_gui_buffer* buffer = weechat_buffer_search("==", name.c_str())) return buffer;
  if (struct t_gui_buffer* buffer = weechat_buffer_search("irc", name.c_str())) return buffer;
  const std::string server(LocalVariable(current, "localvar_server"));
  return server.empty() ? nullptr : weechat_buffer_search("irc", (server + "." + name).c_str());
}

// A text with the name in place of its "%s".
std::string WithName(const char* text, const std::string& name) {
  std::string named = text;
  named.replace(named.find("%s"), 2, name);
  return named;
}

// The account of the named buffer (the totals when no buffer is named); throws the reason in the
// user's language when the buffer is no conversation or its account holds no words yet.
std::u16string AccountWithWords(struct t_gui_buffer* current, const std::string& name) {
  std::optional<std::u16string> account = std::u16string(TotalAccount);
  if (!name.empty()) {
    struct t_gui_buffer* buffer = FindBuffer(current, name);
    account = buffer == nullptr ? std::nullopt
                                : BufferAccount(LocalVariable(buffer, "plugin"), LocalVariable(buffer, "localvar_type"),
                                                LocalVariable(buffer, "localvar_server"), LocalVariable(buffer, "localvar_channel"));
    if (!account) throw std::runtime_error(WithName(Texts().NotAConversation, name));
  }
  // Another program (the front door, a second messenger) may have saved since.
  Counting->Live().ReadOthersSaves();
  const WordTable* words = nullptr;
  try {
    const TNamedAccount named = RequireNamedAccount(*account);
    words = FindAccount(named.Protocol, named.Key);
  } catch (const std::runtime_error&) {
    // Never counted: told below.
  }
  if (words == nullptr || words->Empty()) throw std::runtime_error(name.empty() ? Texts().NoWords : WithName(Texts().NoWordsIn, name));
  return *account;
}

void Answer(struct t_gui_buffer* buffer, intptr_t kind, const std::vector<std::u16string>& arguments) {
  AnswerHeadlessQuery(*Counting, kind, arguments, [buffer](std::u16string_view line) {
    // A tab would part WeeChat's prefix from the message.
    std::string text = Utf16ToUtf8(line);
    for (size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', tab)) text.replace(tab, 1, "  ");
    weechat_printf(buffer, "%s", text.c_str());
  });
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

void RunCommand(struct t_gui_buffer* buffer, const std::vector<std::string>& words) {
  const std::string what = words.empty() ? std::string() : words[0];
  if (what == "top") {
    size_t next = 1;
    const std::string count = words.size() > next && IsNumber(words[next]) ? words[next++] : "20";
    const std::string name = words.size() > next ? words[next] : std::string();
    return Answer(buffer, HeadlessQueryKind::MostUsedWords, {Utf8ToUtf16OrEmpty(count), AccountWithWords(buffer, name)});
  }
  if (what == "insights")
    return Answer(buffer, HeadlessQueryKind::Insights, {AccountWithWords(buffer, words.size() > 1 ? words[1] : "")});
  if (what == "report" && words.size() > 1) {
    char* expanded = weechat_string_expand_home(words[1].c_str());
    const std::string file = expanded != nullptr ? expanded : words[1];
    std::free(expanded);
    Counting->Live().ReadOthersSaves();
    Answer(buffer, HeadlessQueryKind::Report, {Utf8ToUtf16OrEmpty(file)});
    return (void)weechat_printf(buffer, Texts().ReportWritten, file.c_str());
  }
  weechat_printf(buffer, "%s", Texts().Help);
}

int LexovarCommand(const void*, void*, struct t_gui_buffer* buffer, int argc, char** argv, char**) {
  const std::vector<std::string> words(argv + 1, argv + argc);
  try {
    RunCommand(buffer, words);
  } catch (const std::exception& error) {
    weechat_printf(buffer, "%s%s", weechat_prefix("error"), error.what());
  } catch (...) {
    weechat_printf(buffer, "%s%s", weechat_prefix("error"), "Unknown error");
  }
  return WEECHAT_RC_OK;
}

std::string ProfileFolder() {
  const char* named = weechat_config_get_plugin("profile");
  if (named != nullptr && named[0] != '\0') {
    char* expanded = weechat_string_expand_home(named);
    const std::string folder = expanded != nullptr ? expanded : named;
    std::free(expanded);
    return folder;
  }
  return TLiveCounting::DefaultProfileFolder();
}

}  // namespace

}  // namespace lexovar::weechat

int weechat_plugin_init(struct t_weechat_plugin* plugin, int, char*[]) {
  using namespace lexovar::weechat;
  weechat_plugin = plugin;
  if (!weechat_config_is_set_plugin("profile")) {
    weechat_config_set_plugin("profile", "");
    weechat_config_set_desc_plugin("profile", "the Lexovar II profile folder (empty: the default profile)");
  }
  try {
    Counting = std::make_unique<TCounting>(ProfileFolder());
  } catch (const std::exception& error) {
    weechat_printf(nullptr, (std::string("%s") + Texts().NotStarted).c_str(), weechat_prefix("error"), error.what());
    return WEECHAT_RC_ERROR;
  }
  weechat_hook_print(nullptr, "self_msg", nullptr, 1, &CountPrintedLine, nullptr, nullptr);
  weechat_hook_command("lexovar", Texts().Help, "top [<N>] [<buffer>] || insights [<buffer>] || report <file>", "",
                       "top %(buffers_names) || insights %(buffers_names) || report", &LexovarCommand, nullptr, nullptr);
  if (const int seconds = Counting->Live().AutoSaveSeconds(); seconds > 0)
    weechat_hook_timer(seconds * 1000L, 0, 0, &SaveOnTimer, nullptr, nullptr);
  return WEECHAT_RC_OK;
}

int weechat_plugin_end(struct t_weechat_plugin*) {
  // WeeChat removes the plug-in's hooks itself; the counting saves as it ends.
  lexovar::weechat::Counting.reset();
  return WEECHAT_RC_OK;
}
