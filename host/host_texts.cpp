// The host's own texts in its two languages: the ones that the plug-in asks for with message 29 and
// the captions of the host's windows.
#include "host/host_texts.h"

#include <array>

namespace lexovar::host {

namespace {

// One text in both host languages. Both fields point at string literals, which live as long as the
// program, so HostText can hand out the raw pointer.
struct TextPair {
  const char16_t* english;
  const char16_t* russian;
};

// Indexed by the numeric value of HostTextId, so entry n must be the text of the enum member with
// value n. A new id goes into the enum and here at the same position, or every later text shifts
// by one. The size is Count, so too many entries fail to compile, while too few leave the trailing
// pairs null. The first entry is "English"/"Russian" in both columns, so a language's name is the
// same whatever the display language.
constexpr std::array<TextPair, static_cast<size_t>(HostTextId::Count)> Texts = {{
    {u"English", u"Russian"},
    {u"OK", u"ОК"},
    {u"Cancel", u"Отмена"},
    {u"Options", u"Настройки"},
    {u"Lexovar Messenger", u"Мессенджер Lexovar"},
    {u"&Messenger", u"&Мессенджер"},
    {u"Add account…", u"Добавить учётную запись…"},
    {u"Edit account…", u"Изменить учётную запись…"},
    {u"Remove account", u"Удалить учётную запись"},
    {u"Add contact…", u"Добавить контакт…"},
    {u"Remove contact", u"Удалить контакт"},
    {u"Join conference…", u"Войти в конференцию…"},
    {u"Open chat", u"Открыть чат"},
    {u"&Quit", u"&Выход"},
    {u"&Plugins", u"&Плагины"},
    {u"Lexovar II options", u"Настройки Lexovar II"},
    {u"&View", u"&Вид"},
    {u"Language", u"Язык"},
    {u"Hide plug-in windows", u"Скрыть окна плагина"},
    {u"Restore plug-in windows", u"Вернуть окна плагина"},
    {u"Conferences", u"Конференции"},
    {u"Send", u"Отправить"},
    {u"Me", u"Я"},
    {u"Conference %1", u"Конференция %1"},
    {u"Protocol", u"Протокол"},
    {u"Account id", u"Идентификатор"},
    {u"Account name", u"Имя"},
    {u"Contact id", u"Идентификатор контакта"},
    {u"Contact name", u"Имя контакта"},
    {u"Room", u"Комната"},
    {u"Lexovar II is loaded from %1", u"Lexovar II загружен из %1"},
    {u"Lexovar II is not loaded: %1", u"Lexovar II не загружен: %1"},
    {u"Could not save %1", u"Не удалось сохранить %1"},
    {u"Add Jabber account…", u"Добавить учётную запись Jabber…"},
    {u"Connect", u"Подключить"},
    {u"Disconnect", u"Отключить"},
    {u"Jabber ID (user@server)", u"Jabber ID (пользователь@сервер)"},
    {u"Password", u"Пароль"},
    {u"Server (optional)", u"Сервер (необязательно)"},
    {u"Port (optional)", u"Порт (необязательно)"},
    {u"Resource", u"Ресурс"},
    {u"The password is kept in the desktop's secret store.",
     u"Пароль хранится в хранилище секретов рабочего стола."},
    {u"No secret store runs: the password is kept in %1, readable only by you.",
     u"Хранилище секретов не запущено: пароль хранится в %1, доступном для чтения только вам."},
    {u"offline", u"не в сети"},
    {u"connecting…", u"подключение…"},
    {u"online", u"в сети"},
    {u"waiting to reconnect", u"ожидание переподключения"},
    {u"Server certificate", u"Сертификат сервера"},
    {u"The server of %1 shows a certificate that this computer does not trust (%2).\n\n"
     u"SHA-256 fingerprint: %3\nSubject: %4\nValid from %5 to %6\n\n"
     u"Accept it for this account? It is remembered, and a different certificate is asked about again.",
     u"Сервер %1 предъявил сертификат, которому этот компьютер не доверяет (%2).\n\n"
     u"Отпечаток SHA-256: %3\nСубъект: %4\nДействителен с %5 по %6\n\n"
     u"Принять его для этой учётной записи? Он будет запомнен, а о другом сертификате будет задан новый вопрос."},
    {u"Requests (%1)", u"Запросы (%1)"},
    {u"%1 — asks to add you as a contact", u"%1 — просит добавить вас в контакты"},
    {u"Nickname", u"Псевдоним"},
    {u"Room (room@conference.server)", u"Комната (комната@conference.сервер)"},
    {u"Jabber: %1", u"Jabber: %1"},
    {u"The server refused the login of %1: wrong password or no such account.",
     u"Сервер отказал во входе %1: неверный пароль или нет такой учётной записи."},
    {u"No connection to the server of %1 (%2); trying again.",
     u"Нет соединения с сервером %1 (%2); новая попытка позже."},
    {u"Not delivered, and not counted: \"%1\" (%2)", u"Не доставлено и не учтено: «%1» (%2)"},
    {u"Could not join the room %1: %2", u"Не удалось войти в комнату %1: %2"},
    {u"Jabber", u"Jabber"},
    {u"The server's certificate has changed", u"Сертификат сервера изменился"},
    {u"The server of %1 shows a different certificate from the one you accepted before.\n\n"
     u"Accepted before: %2\nShown now: %3\nSubject: %4\nValid from %5 to %6\n\n"
     u"Someone may stand between you and the server. Accept the new certificate only if you know why "
     u"it changed (for example, the server's administrator told you). Replace the accepted one?",
     u"Сервер %1 предъявил сертификат, отличный от принятого вами ранее.\n\n"
     u"Принят ранее: %2\nПредъявлен сейчас: %3\nСубъект: %4\nДействителен с %5 по %6\n\n"
     u"Возможно, кто-то вклинился между вами и сервером. Принимайте новый сертификат, только если знаете, "
     u"почему он изменился (например, об этом сообщил администратор сервера). Заменить принятый?"},
    {u"random for each session", u"случайный для каждого сеанса"},
    {u" … [%1 more characters: right-click, Show whole message]",
     u" … [ещё символов: %1; щелчок правой кнопкой — «Показать сообщение целиком»]"},
    {u"Show whole message", u"Показать сообщение целиком"},
    {u"%1 — %2 message(s): %3", u"%1 — сообщений: %2: %3"},
    {u"Decline request", u"Отклонить запрос"},
    {u"Block sender", u"Заблокировать отправителя"},
    {u"Direct TLS (the server above speaks TLS at once)", u"Сразу TLS (сервер выше начинает с TLS)"},
    {u"Count the messages I send from my other clients", u"Считать сообщения, которые я пишу с других клиентов"},
}};

// Folds only 'A'..'Z'; every other unit, Cyrillic included, passes unchanged: u'R' becomes u'r',
// u'Я' stays u'Я'.
char16_t AsciiLower(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

// Compares unit by unit after an equal-length check, so "russian" matches "Russian" but "Russian "
// (trailing space) does not.
bool EqualIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The id must be a real text, not Count, since the index is used as it stands. Any language other
// than Russian gets the English column.
const char16_t* HostText(HostLanguage language, HostTextId id) {
  const TextPair& pair = Texts[static_cast<size_t>(id)];
  return language == HostLanguage::Russian ? pair.russian : pair.english;
}

// Maps the numbers the plug-in sends with message 29 to host texts: 4 gives the language name, 11
// OK, 14 Cancel, 42 the options item. For example, Russian with 14 gives "Отмена". Every other
// number gives null, which the caller has to handle.
const char16_t* HostTextByNumber(HostLanguage language, intptr_t number) {
  switch (number) {
    case 4: return HostText(language, HostTextId::LanguageName);
    case 11: return HostText(language, HostTextId::Ok);
    case 14: return HostText(language, HostTextId::Cancel);
    case 42: return HostText(language, HostTextId::OptionsItem);
    default: return nullptr;
  }
}

// Reads the LanguageName entry, whose columns are both English words, so LanguageName(Russian) is
// u"Russian" rather than a Cyrillic name.
std::u16string_view LanguageName(HostLanguage language) { return HostText(language, HostTextId::LanguageName); }

// Tries English, then Russian, against the English names with ASCII case folded: "RUSSIAN" gives
// Russian, while "Русский" gives nullopt.
std::optional<HostLanguage> LanguageFromName(std::u16string_view name) {
  for (auto language : {HostLanguage::English, HostLanguage::Russian}) {
    if (EqualIgnoringAsciiCase(name, LanguageName(language))) return language;
  }
  return std::nullopt;
}

}  // namespace lexovar::host
