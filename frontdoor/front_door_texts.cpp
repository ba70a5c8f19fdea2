// The front door's own texts in the host's two languages.
#include "frontdoor/front_door_texts.h"

#include <array>

namespace lexovar::frontdoor {

namespace {

// One text as the front door shows it in each host language; both are UTF-16 literals with static
// storage, so Text can build a QString from them on every call without owning anything.
struct TwoLanguages {
  // Used for every language that is not Russian.
  const char16_t* English;
  const char16_t* Russian;
};

// Text finds an entry by the position of its FrontText value, so the pairs must stand in exactly
// the enumerator order, from Title to PluginMissing; the array's size is tied to FrontText::Count.
// A new text needs an enumerator before Count and a pair at the same place here. In the pairs, &
// marks the keyboard mnemonic of a menu or button caption, %1 is filled by QString::arg at the
// caller, and the file filter uses the ';;' separator of QFileDialog.
constexpr std::array<TwoLanguages, static_cast<size_t>(FrontText::Count)> Texts{{
    {u"Lexovar — your words", u"Lexovar — ваши слова"},
    {u"All accounts", u"Все аккаунты"},
    {u"Account", u"Аккаунт"},
    {u"Words written", u"Написано слов"},
    {u"Distinct words", u"Разных слов"},
    {u"Last change", u"Последнее изменение"},
    {u"not saved yet", u"ещё не сохранено"},
    {u"Search accounts", u"Поиск аккаунтов"},
    {u"&Statistics", u"&Статистика"},
    {u"&Insights", u"&Анализ"},
    {u"&Report…", u"&Отчёт…"},
    {u"&Export CSV…", u"&Экспорт CSV…"},
    {u"A &file…", u"&Файл…"},
    {u"A f&older…", u"&Папку…"},
    {u"&Import", u"&Импорт"},
    {u"Open the &messenger", u"Открыть &мессенджер"},
    {u"Richness of %1", u"Богатство словаря: %1"},
    {u"Words used once", u"Слов, использованных один раз"},
    {u"Type–token ratio", u"Доля разных слов"},
    {u"Guiraud's R", u"R Гиро"},
    {u"Herdan's C", u"C Хердана"},
    {u"Yule's K", u"K Юла"},
    {u"Honoré's R", u"R Оноре"},
    {u"<h2>Welcome to Lexovar</h2>"
     u"<p>Lexovar counts the words you write, so you can see your vocabulary: how many words, how rich, which "
     u"words you use with whom. Nothing has been counted in this profile yet.</p>"
     u"<p><b>From Telegram Desktop:</b> Settings → Advanced → Export Telegram data; choose the chats, untick the "
     u"photos and videos, set the format to <i>Machine-readable JSON</i> and export. Drop the "
     u"<tt>result.json</tt> (or its folder) here.</p>"
     u"<p><b>From WhatsApp on a phone:</b> open a chat, then ⋮ More → Export chat → Without media, and send the "
     u"file to this computer. Drop the <tt>.txt</tt> or <tt>.zip</tt> (or a folder of them) here.</p>"
     u"<p>You can also drop a folder of old messenger histories. Or use the Import button above.</p>",
     u"<h2>Добро пожаловать в Lexovar</h2>"
     u"<p>Lexovar считает слова, которые вы пишете, и показывает ваш словарь: сколько слов, насколько он богат, "
     u"какие слова вы говорите кому. В этом профиле пока ничего не посчитано.</p>"
     u"<p><b>Из Telegram Desktop:</b> Настройки → Продвинутые настройки → Экспорт данных из Telegram; выберите "
     u"чаты, снимите флажки фото и видео, выберите формат <i>Машиночитаемый JSON</i> и экспортируйте. "
     u"Перетащите сюда <tt>result.json</tt> (или его папку).</p>"
     u"<p><b>Из WhatsApp на телефоне:</b> откройте чат, затем ⋮ Ещё → Экспорт чата → Без медиафайлов и "
     u"отправьте файл на этот компьютер. Перетащите сюда <tt>.txt</tt> или <tt>.zip</tt> (или папку с "
     u"ними).</p>"
     u"<p>Можно перетащить и папку с историей старого мессенджера. Или нажмите кнопку «Импорт» выше.</p>"},
    {u"%1 is not a Telegram export, a WhatsApp chat or a history that Lexovar reads.",
     u"%1 — не экспорт Telegram, не чат WhatsApp и не история, которую читает Lexovar."},
    {u"An import is still running: %1 waits until it ends.", u"Ещё идёт импорт: %1 подождёт его окончания."},
    {u"Import a file", u"Импорт файла"},
    {u"Import a folder", u"Импорт папки"},
    {u"Exports and histories (*.json *.txt *.zip *.ysv *.ahf);;All files (*)",
     u"Экспорты и истории (*.json *.txt *.zip *.ysv *.ahf);;Все файлы (*)"},
    {u"The messenger lexovar-host was not found beside this program.",
     u"Мессенджер lexovar-host не найден рядом с этой программой."},
    {u"Drop a Telegram or WhatsApp export here to count your words.",
     u"Перетащите сюда экспорт Telegram или WhatsApp, чтобы посчитать свои слова."},
    {u"The word counter could not be loaded: %1", u"Не удалось загрузить счётчик слов: %1"},
}};

}  // namespace

// Any language other than HostLanguage::Russian gets the English text. id must be one of the
// enumerators before Count: the table is indexed without a check, and Count itself names no text.
QString Text(HostLanguage language, FrontText id) {
  const TwoLanguages& texts = Texts[static_cast<size_t>(id)];
  // Example: (Russian, FrontText::Account) reads entry 2 and returns "Аккаунт"; (English,
  // FrontText::Account) reads the same entry and returns "Account".
  return QString::fromUtf16(language == HostLanguage::Russian ? texts.Russian : texts.English);
}

}  // namespace lexovar::frontdoor
