// The plug-in's texts in English and Russian.
#include "messengers/purple/purple_texts.h"

#include <array>
#include <cstring>

#include <glib.h>

namespace lexovar::purple {

namespace {

// Each row pairs an id with its two UTF-8 literals. These live for the whole program, so Text can
// return the pointers directly.
struct TTextPair {
  PurpleText Id;
  const char* English;
  const char* Russian;
};

// The declared size must equal the number of rows. Text scans the rows in order, so a duplicated
// id yields its first row and an id without a row yields an empty string.
constexpr std::array<TTextPair, 13> Texts{{
    {PurpleText::Name, "Lexovar II", "Lexovar II"},
    {PurpleText::Summary, "Counts the words you write.", "Считает слова, которые вы пишете."},
    {PurpleText::Description,
     "Counts every word of the messages you send, in chats and conversations, into your Lexovar profile. "
     "Tools \xe2\x86\x92 Lexovar II shows your words, statistics, insights and a report.",
     "Считает каждое слово отправленных вами сообщений, в беседах и конференциях, в ваш профиль Lexovar. "
     "Инструменты \xe2\x86\x92 Lexovar II показывает ваши слова, статистику, выводы и отчёт."},
    {PurpleText::YourWords, "Your words\xe2\x80\xa6", "Ваши слова\xe2\x80\xa6"},
    {PurpleText::Statistics, "Statistics\xe2\x80\xa6", "Статистика\xe2\x80\xa6"},
    {PurpleText::Insights, "Insights\xe2\x80\xa6", "Выводы\xe2\x80\xa6"},
    {PurpleText::Report, "Report\xe2\x80\xa6", "Отчёт\xe2\x80\xa6"},
    {PurpleText::ProfileFolder, "Profile folder (empty: the default profile)",
     "Папка профиля (пусто: профиль по умолчанию)"},
    {PurpleText::CountOtherDevices, "Also count messages you sent from other devices",
     "Считать и сообщения, отправленные вами с других устройств"},
    {PurpleText::FrontDoorMissing, "The program \"lexovar\" is not installed.",
     "Программа \"lexovar\" не установлена."},
    {PurpleText::FrontDoorFailed, "The program \"lexovar\" could not be started.",
     "Не удалось запустить программу \"lexovar\"."},
    {PurpleText::ProfileUnusable, "The Lexovar profile cannot be used:", "Профилем Lexovar нельзя воспользоваться:"},
    {PurpleText::ActionCommandHelp, "me &lt;action&gt;:  Lexovar II counts the words of your action.",
     "me &lt;действие&gt;:  Lexovar II считает слова вашего действия."},
}};

// Only the first, most preferred entry of GLib's language list is checked. "ru_RU.UTF-8" or "ru"
// gives Russian, while Russian appearing only later in the list leaves English.
bool LocaleIsRussian() {
  const gchar* const* names = g_get_language_names();
  return names != nullptr && names[0] != nullptr && std::strncmp(names[0], "ru", 2) == 0;
}

// This is set once, when the module's statics are initialized, so a locale change afterwards does
// not switch the language.
const bool Russian = LocaleIsRussian();

}  // namespace

// The search is a linear scan over the table's rows, returning the string in the language chosen
// at load.
const char* Text(PurpleText id) {
  for (const TTextPair& text : Texts) {
    if (text.Id == id) return Russian ? text.Russian : text.English;
  }
  return "";
}

}  // namespace lexovar::purple
