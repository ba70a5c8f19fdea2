// The reader of a WhatsApp chat export (the text of one chat, UTF-8 with or without a mark).
#include "plugin/chat_sources/whatsapp_chat_reader.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <map>
#include <optional>
#include <span>
#include <unordered_set>

#include <xxhash.h>

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/chat_sources/chat_source_formats.h"
#include "plugin/chat_sources/zip_chat_entry.h"

namespace lexovar {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view LeftToRightMark = "\xE2\x80\x8E";

// The opening of a message line, as written: the date's first two numbers are day and month in
// an order that only the whole file tells.
struct TLineStart {
  int First = 0, Second = 0, Year = 0;
  int Hour = 0, Minute = 0, SecondOfMinute = 0;
  bool Meridiem = false, Pm = false;
  bool DottedTime = false;  // "23.59": a 24-hour clock, which " - " or "]" must close at once
  char Separator = '/';
  bool YearFirst = false;  // "2020-12-31": the order is known
  bool Bracketed = false;  // "[31.12.20, 23:59:59]", as iPhones write
  std::string_view Body;  // "Name: text", or a notice
};

class TScanner {
 public:
  explicit TScanner(std::string_view text) : FText(text) {}

  bool AtEnd() const { return FPosition >= FText.size(); }
  std::string_view Rest() const { return FText.substr(FPosition); }
  void Advance(size_t units) { FPosition += units; }
  // The first byte is compared before the rest: most lines differ there, and a call to memcmp
  // costs more than the line's whole opening.
  bool Skip(std::string_view prefix) {
    if (AtEnd() || FText[FPosition] != prefix.front() || !Rest().starts_with(prefix)) return false;
    FPosition += prefix.size();
    return true;
  }
  bool Skip(char character) {
    if (AtEnd() || FText[FPosition] != character) return false;
    ++FPosition;
    return true;
  }

  // Left-to-right and right-to-left marks, which some phones put before fields.
  void SkipMarks() {
    while (!AtEnd() && FText[FPosition] == '\xE2' && (Rest().starts_with("\xE2\x80\x8E") || Rest().starts_with("\xE2\x80\x8F"))) {
      FPosition += 3;
    }
  }
  std::optional<int> Number(size_t minDigits, size_t maxDigits) {
    size_t digits = 0;
    int value = 0;
    while (digits < maxDigits && FPosition < FText.size() && FText[FPosition] >= '0' && FText[FPosition] <= '9') {
      value = value * 10 + (FText[FPosition++] - '0');
      ++digits;
    }
    if (digits < minDigits) return std::nullopt;
    return value;
  }
  std::optional<char> OneOf(std::string_view characters) {
    if (AtEnd() || characters.find(FText[FPosition]) == std::string_view::npos) return std::nullopt;
    return FText[FPosition++];
  }

 private:
  std::string_view FText;
  size_t FPosition = 0;
};

// "PM", "p.m." or "p. m." (Spanish, Portuguese) in either case, the inner space plain or no-break.
std::optional<std::pair<size_t, bool>> MeridiemMarker(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const char letter = static_cast<char>(text[0] | 0x20);
  if (letter != 'a' && letter != 'p') return std::nullopt;
  size_t length = 1;
  const bool dotted = text.substr(length).starts_with('.');
  length += dotted;
  for (std::string_view space : {" ", "\xC2\xA0", "\xE2\x80\xAF"}) {
    if (dotted && text.substr(length).starts_with(space)) {
      length += space.size();
      break;
    }
  }
  if (length >= text.size() || (text[length] | 0x20) != 'm') return std::nullopt;
  ++length;
  if (dotted && !text.substr(length).starts_with('.')) return std::nullopt;
  length += dotted;
  return std::pair{length, letter == 'p'};
}

void ReadMeridiem(TScanner& scanner, TLineStart& start) {
  // Most clocks have 24 hours: the closing "]" or " - " follows at once.
  const std::string_view rest = scanner.Rest();
  if (rest.empty() || rest[0] == ']' || rest.starts_with(" -")) return;
  // After a space, a no-break space or the narrow no-break space that newer phones write.
  for (std::string_view space : {" ", "\xE2\x80\xAF", "\xC2\xA0"}) {
    if (!rest.starts_with(space)) continue;
    const auto marker = MeridiemMarker(rest.substr(space.size()));
    if (!marker) return;
    scanner.Advance(space.size() + marker->first);
    start.Meridiem = true;
    start.Pm = marker->second;
    return;
  }
}

// "23:59", "23:59:41", or with dots as Indonesian phones write ("23.59", "23.59.41").
bool ReadTime(TScanner& scanner, TLineStart& start) {
  const auto hour = scanner.Number(1, 2);
  const auto separator = scanner.OneOf(":.");
  if (!hour || !separator) return false;
  const auto minute = scanner.Number(2, 2);
  if (!minute) return false;
  start.Hour = *hour;
  start.Minute = *minute;
  start.DottedTime = *separator == '.';
  if (scanner.Skip(*separator)) {
    const auto second = scanner.Number(2, 2);
    if (!second) return false;
    start.SecondOfMinute = *second;
  }
  return start.Hour <= 24 && start.Minute < 60 && start.SecondOfMinute < 60;
}

// "31/12/2020", "12/31/20", "31.12.20" or, year first, "2020-12-31" (stored as day 31, month 12).
bool ReadDate(TScanner& scanner, TLineStart& start) {
  const auto first = scanner.Number(1, 4);
  const auto separator = scanner.OneOf("/.-");
  if (!first || !separator) return false;
  const auto second = scanner.Number(1, 2);
  if (!second || !scanner.Skip(*separator)) return false;
  const bool yearFirst = *first >= 1000;
  const auto third = scanner.Number(yearFirst ? 1 : 2, yearFirst ? 2 : 4);
  if (!third) return false;
  const int year = yearFirst ? *first : *third;
  start.First = yearFirst ? *third : *first;
  start.Second = *second;
  start.Year = year < 100 ? 2000 + year : year;
  start.Separator = *separator;
  start.YearFirst = yearFirst;
  return start.First >= 1 && start.First <= 31 && start.Second >= 1 && start.Second <= 31 && start.Year <= 9999;
}

// The bytes that can open a message line: a digit, "[", or the first byte of a byte-order mark
// or of a direction mark. A continuation line is usually told by its first byte.
bool MayOpenMessage(std::string_view line) {
  if (line.empty()) return false;
  const char first = line.front();
  return (first >= '0' && first <= '9') || first == '[' || first == '\xEF' || first == '\xE2';
}

std::optional<TLineStart> ReadLineStart(std::string_view line) {
  if (!MayOpenMessage(line)) return std::nullopt;
  TScanner scanner(line);
  scanner.Skip(ByteOrderMark);
  scanner.SkipMarks();
  const bool bracketed = scanner.Skip('[');
  TLineStart start;
  start.Bracketed = bracketed;
  if (!ReadDate(scanner, start)) return std::nullopt;
  scanner.Skip('.');
  scanner.Skip(',');
  // "31/12/2020, 23:59", "2020-12-31 23:59", "31/12/2020 à 23:59" (French).
  // Tried one by one rather than from a list: every line of the file comes here.
  if (!scanner.Skip(" \xC3\xA0 ") && !scanner.Skip(' ') && !scanner.Skip("\xC2\xA0")) return std::nullopt;
  if (!ReadTime(scanner, start)) return std::nullopt;
  if (!start.DottedTime) ReadMeridiem(scanner, start);
  const bool closed = bracketed ? scanner.Skip("] ") : (scanner.Skip(" - ") || scanner.Skip(" \xE2\x80\x93 "));
  if (!closed) return std::nullopt;
  scanner.SkipMarks();
  start.Body = scanner.Rest();
  return start;
}

// The sender and the text of a body "Name: text"; no sender for a notice.
std::pair<std::string_view, std::string_view> SplitBody(std::string_view body) {
  const size_t colon = body.find(": ");
  if (colon == std::string_view::npos || colon == 0) {
    if (body.ends_with(':') && body.size() > 1) return {body.substr(0, body.size() - 1), {}};
    return {{}, body};
  }
  return {body.substr(0, colon), body.substr(colon + 2)};
}

bool IsDirectionMark(char16_t unit) {
  if (unit < 0x200E) return false;  // most units of any text, decided at once
  return unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069) ||
         unit == 0xFEFF;
}

// Every direction mark begins with one of two bytes in UTF-8: a line without them, told by a fast
// byte search, has none.
bool MayHoldDirectionMarks(std::string_view utf8) {
  return utf8.find('\xE2') != std::string_view::npos || utf8.find('\xEF') != std::string_view::npos;
}

void EraseDirectionMarks(std::u16string& text) {
  // A lambda, not the function's address, so that the test is inlined into the loops.
  const auto isMark = [](char16_t unit) { return IsDirectionMark(unit); };
  // Looked for before anything is moved: most texts have none.
  const auto first = std::find_if(text.begin(), text.end(), isMark);
  if (first != text.end()) text.erase(std::remove_if(first, text.end(), isMark), text.end());
}

void Trim(std::u16string& text) {
  const auto isSpace = [](char16_t unit) { return unit == u' ' || unit == u'\t' || unit == u'\r' || unit == u'\n'; };
  while (!text.empty() && isSpace(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), isSpace);
  text.erase(text.begin(), first);
}

// Lower case for the letters that the placeholders below hold (Latin and Cyrillic): enough to
// match "<media omitted>" as "<Media omitted>".
char16_t LowerLetter(char16_t unit) {
  if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7)) return unit + 0x20;
  if (unit >= 0x410 && unit <= 0x42F) return unit + 0x20;
  if (unit == 0x401) return 0x451;
  return unit;
}

// Placeholders are short: a longer text is never lowered.
constexpr size_t LongestPlaceholder = 64;

// The text lowered into a buffer on the stack (no allocation for every message): at most
// LongestPlaceholder units of it.
class TLowered {
 public:
  explicit TLowered(std::u16string_view text) : FSize(std::min(text.size(), FUnits.size())) {
    std::transform(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(FSize), FUnits.begin(), LowerLetter);
  }
  std::u16string_view View() const { return {FUnits.data(), FSize}; }

 private:
  std::array<char16_t, LongestPlaceholder> FUnits;  // only the first FSize are set
  size_t FSize;
};

// Texts that stand for a message without the sender's words, in lower case and without a final
// full stop, in the languages phones export in.
constexpr std::u16string_view Placeholders[] = {
    // English
    u"<media omitted>", u"image omitted", u"video omitted", u"audio omitted", u"sticker omitted", u"gif omitted",
    u"document omitted", u"contact card omitted", u"this message was deleted", u"you deleted this message",
    u"missed voice call", u"missed video call", u"null", u"<view once voice message omitted>",
    // Russian
    u"<без медиафайлов>", u"изображение отсутствует", u"видео отсутствует", u"аудио отсутствует",
    u"стикер отсутствует", u"gif отсутствует", u"документ отсутствует", u"карточка контакта отсутствует",
    u"данное сообщение удалено", u"вы удалили данное сообщение", u"это сообщение удалено", u"сообщение удалено",
    u"пропущенный аудиозвонок", u"пропущенный видеозвонок",
    // German
    u"<medien ausgeschlossen>", u"bild weggelassen", u"video weggelassen", u"audio weggelassen",
    u"sticker weggelassen", u"gif weggelassen", u"dokument weggelassen", u"kontaktkarte weggelassen",
    u"diese nachricht wurde gelöscht", u"du hast diese nachricht gelöscht", u"verpasster sprachanruf",
    u"verpasster videoanruf",
    // Spanish
    u"<multimedia omitido>", u"imagen omitida", u"video omitido", u"audio omitido", u"sticker omitido",
    u"pegatina omitida", u"gif omitido", u"documento omitido", u"tarjeta de contacto omitida",
    u"se eliminó este mensaje", u"eliminaste este mensaje", u"este mensaje fue eliminado", u"llamada perdida",
    u"videollamada perdida",
    // Portuguese
    u"<mídia oculta>", u"\u2039mídia oculta\u203A", u"<arquivo de mídia oculto>", u"imagem ocultada",
    u"vídeo omitido", u"áudio ocultado", u"figurinha omitida", u"documento omitido", u"mensagem apagada",
    u"esta mensagem foi apagada", u"você apagou esta mensagem", u"esta mensagem foi eliminada",
    u"eliminou esta mensagem", u"chamada de voz perdida", u"chamada de vídeo perdida",
    // French
    u"<médias omis>", u"image absente", u"vidéo absente", u"audio omis", u"autocollant omis", u"gif retiré",
    u"document omis", u"ce message a été supprimé", u"vous avez supprimé ce message", u"appel vocal manqué",
    u"appel vidéo manqué",
    // Italian
    u"<media omessi>", u"immagine omessa", u"video omesso", u"audio omesso", u"sticker omesso", u"gif omessa",
    u"documento omesso", u"questo messaggio è stato eliminato", u"hai eliminato questo messaggio",
    u"chiamata vocale persa", u"videochiamata persa",
    // Turkish
    u"<medya dahil edilmedi>", u"görüntü dahil edilmedi", u"video dahil edilmedi", u"ses dahil edilmedi",
    u"çıkartma dahil edilmedi", u"bu mesaj silindi", u"bu mesajı sildiniz", u"cevapsız sesli arama",
    u"cevapsız görüntülü arama",
    // Indonesian
    u"<media tidak disertakan>", u"gambar tidak disertakan", u"video tidak disertakan",
    u"audio tidak disertakan", u"stiker tidak disertakan", u"pesan ini telah dihapus",
    u"anda menghapus pesan ini", u"panggilan suara tak terjawab", u"panggilan video tak terjawab",
    // Dutch
    u"<media weggelaten>", u"afbeelding weggelaten", u"video weggelaten", u"audio weggelaten",
    u"sticker weggelaten", u"dit bericht is verwijderd", u"je hebt dit bericht verwijderd",
    u"gemiste spraakoproep", u"gemiste video-oproep"};

// The marker that a message was edited, which phones append to its text (lower case, without
// the closing ">" and the full stop that some phones put before it).
constexpr std::u16string_view EditedMarkers[] = {
    u"<this message was edited", u"<сообщение изменено", u"<это сообщение изменено", u"<изменено",
    u"<diese nachricht wurde bearbeitet", u"<se editó este mensaje", u"<mensaje editado", u"<mensagem editada",
    u"<essa mensagem foi editada", u"<ce message a été modifié", u"<questo messaggio è stato modificato",
    u"<messaggio modificato", u"<bu mesaj düzenlendi", u"<pesan ini telah diedit", u"<pesan ini diedit",
    u"<dit bericht is bewerkt"};

// A file attached on the phone: "<attached: 00000012-PHOTO.jpg>" or "IMG-1.jpg (file attached)".
constexpr std::u16string_view AttachedOpenings[] = {
    u"<attached: ", u"<прикреплено: ", u"<вложение: ", u"<angehängt: ", u"<anhang: ", u"<adjunto: ", u"<anexado: ",
    u"<anexo: ", u"<pièce jointe : ", u"<pièce jointe: ", u"<allegato: ", u"<ek: ", u"<terlampir: ",
    u"<lampiran: ", u"<bijgevoegd: ", u"<bijlage: "};
constexpr std::u16string_view AttachedEndings[] = {
    u"(file attached)", u"(файл добавлен)", u"(datei angehängt)", u"(archivo adjunto)", u"(arquivo anexado)",
    u"(fichier joint)", u"(file allegato)", u"(dosya ekli)", u"(file terlampir)", u"(bestand bijgevoegd)"};

template <size_t Size>
bool EndsWithAny(std::u16string_view text, const std::u16string_view (&endings)[Size]) {
  return std::any_of(std::begin(endings), std::end(endings), [text](std::u16string_view ending) { return text.ends_with(ending); });
}

bool IsAttachment(std::u16string_view text) {
  if (text.starts_with(u'<') && text.ends_with(u'>')) {
    const TLowered opening(text);
    return std::any_of(std::begin(AttachedOpenings), std::end(AttachedOpenings),
                       [&opening](std::u16string_view mark) { return opening.View().starts_with(mark); });
  }
  return text.ends_with(u')') && EndsWithAny(TLowered(text.substr(text.size() - std::min<size_t>(text.size(), 24))).View(), AttachedEndings);
}

void DropEditedMarker(std::u16string& text) {
  // Every marker ends in ">"; most texts do not.
  if (!text.ends_with(u'>')) return;
  const TLowered tail(std::u16string_view(text).substr(text.size() - std::min(text.size(), LongestPlaceholder)));
  std::u16string_view inside = tail.View().substr(0, tail.View().size() - 1);
  if (inside.ends_with(u'.')) inside.remove_suffix(1);
  for (std::u16string_view marker : EditedMarkers) {
    if (inside.ends_with(marker)) {
      text.erase(text.size() - (tail.View().size() - inside.size()) - marker.size());
      Trim(text);
      return;
    }
  }
}

// A sketch of a text that may be a placeholder (lower case, without its final full stop): its
// length and three of its letters, hashed into a small table. Most messages are told from every
// placeholder by it, before anything is lowered or looked up.
size_t PlaceholderSketch(std::u16string_view text) {
  const size_t mixed = text.size() * 31 + LowerLetter(text[0]) * 7 + LowerLetter(text[1]) * 13 + LowerLetter(text.back()) * 17;
  return mixed % 4096;
}

bool IsPlaceholder(std::u16string_view text) {
  if (text.empty() || IsAttachment(text)) return true;
  // The shortest placeholder is "null".
  if (text.size() > LongestPlaceholder || text.size() < 4) return false;
  static const auto [sketches, placeholders] = [] {
    std::bitset<4096> sketched;
    for (std::u16string_view placeholder : Placeholders) sketched.set(PlaceholderSketch(placeholder));
    return std::pair(sketched, std::unordered_set<std::u16string_view>(std::begin(Placeholders), std::end(Placeholders)));
  }();
  const std::u16string_view stopless = text.ends_with(u'.') ? text.substr(0, text.size() - 1) : text;
  if (!sketches.test(PlaceholderSketch(stopless))) return false;
  const TLowered lowered(stopless);
  return placeholders.contains(lowered.View());
}

std::u16string WithoutMarks(std::u16string text) {
  EraseDirectionMarks(text);
  return text;
}

// iPhones put a left-to-right mark before the text that the phone writes in a sender's place: the
// chat's notices ("‎Anna added you", "‎Messages and calls are end-to-end encrypted", with the
// actor or the group as the sender) and the placeholders of media and deleted messages. A
// sender's own words never get one from the phone: right-to-left writing is marked, if at all,
// with U+200F. So a marked text that is no placeholder is a notice, whatever its language. Other
// phones write notices without a sender and are not judged by the mark.
bool IsPhoneNotice(const TLineStart& start, std::string_view text) {
  if (!start.Bracketed || !text.starts_with(LeftToRightMark)) return false;
  std::u16string decoded = Utf8ToUtf16Replacing(text);
  EraseDirectionMarks(decoded);
  Trim(decoded);
  return !decoded.empty() && !IsPlaceholder(decoded);
}

// The senders' names as UTF-16, converted once each: chats go back and forth between few
// senders. A file with very many names is not let fill memory: the cache then starts afresh.
class TSenderNames {
 public:
  std::u16string_view Find(std::string_view sender) {
    auto found = FNames.find(sender);
    if (found != FNames.end()) return found->second;
    if (FNames.size() >= MaxNames) FNames.clear();
    return FNames.emplace(std::string(sender), WithoutMarks(Utf8ToUtf16Replacing(sender))).first->second;
  }

 private:
  static constexpr size_t MaxNames = 256;
  std::map<std::string, std::u16string, std::less<>> FNames;
};

// The message that is being gathered from its lines, decoded as they come (a line is valid only
// until the next one is read) into one buffer that serves every message.
class TPendingMessage {
 public:
  void Start(std::string_view sender, std::string_view firstLine, int64_t time, uint64_t minute,
             std::optional<TLocalStamp> written) {
    FWritten = written;
    FSender = FSenderNames.Find(sender);
    FText.clear();
    FNotUtf8 = !AppendUtf8ToUtf16(firstLine, FText);
    FMayHoldMarks = MayHoldDirectionMarks(firstLine);
    FTime = time;
    FMinute = minute;
    FOpen = true;
    FCut = false;
    CutAtLimit();
  }
  std::u16string_view SenderName(std::string_view sender) { return FSenderNames.Find(sender); }
  bool Open() const { return FOpen; }
  void Continue(std::string_view line) {
    if (!FOpen || FCut) return;
    FText += u"\r\n";
    FNotUtf8 |= !AppendUtf8ToUtf16(line, FText);
    FMayHoldMarks |= MayHoldDirectionMarks(line);
    CutAtLimit();
  }
  // Hands the message on, and tells `tally` (when given) whether it was cut or not all UTF-8.
  void Flush(IWhatsAppChatSink& sink, TWhatsAppReadResult* tally = nullptr) {
    if (!FOpen) return;
    if (tally) tally->NotUtf8Messages += FNotUtf8, tally->CutMessages += FCut;
    FOpen = false;
    if (FMayHoldMarks) EraseDirectionMarks(FText);
    Trim(FText);
    DropEditedMarker(FText);
    const bool words = !IsPlaceholder(FText);
    // A placeholder is written differently by each phone and language: it is known by its minute.
    const std::u16string_view known = words ? std::u16string_view(FText) : std::u16string_view();
    const uint64_t identity = XXH3_64bits_withSeed(known.data(), known.size() * sizeof(char16_t), FMinute);
    sink.MessageRead(TWhatsAppMessage{FSender, FText, FTime, identity, words, FWritten});
  }

 private:
  // A message longer than any phone writes keeps its words up to the limit, so that memory stays
  // bounded and the messages after it are read; a word the limit splits is left out.
  void CutAtLimit() {
    if (FText.size() <= MaxWhatsAppMessageUnits) return;
    FCut = true;
    FText.resize(MaxWhatsAppMessageUnits);
    const size_t lastSpace = FText.find_last_of(u" \t\r\n");
    if (lastSpace != std::u16string::npos) FText.resize(lastSpace);
  }

  TSenderNames FSenderNames;
  std::u16string_view FSender;
  std::u16string FText;
  int64_t FTime = 0;
  uint64_t FMinute = 0;
  std::optional<TLocalStamp> FWritten;
  bool FNotUtf8 = false;
  bool FMayHoldMarks = false;
  bool FOpen = false;
  bool FCut = false;  // longer than MaxWhatsAppMessageUnits: the rest is not gathered
};

int HourOfDay(const TLineStart& start) { return start.Meridiem ? start.Hour % 12 + (start.Pm ? 12 : 0) : start.Hour; }

// The minute of a line as a number that does not depend on the date order that the file is taken
// to have, nor on the phone's clock shape (12 or 24 hours, seconds or not).
uint64_t MinuteKey(const TLineStart& start) {
  const int hour = HourOfDay(start);
  const int low = std::min(start.First, start.Second), high = std::max(start.First, start.Second);
  return (((uint64_t(start.Year) * 32 + low) * 32 + high) * 24 + hour) * 60 + start.Minute;
}

int64_t SortableTime(const TLineStart& start, bool dayFirst) {
  const int day = dayFirst ? start.First : start.Second;
  const int month = dayFirst ? start.Second : start.First;
  const int hour = HourOfDay(start);
  return ((((int64_t{start.Year} * 13 + month) * 32 + day) * 24 + hour) * 60 + start.Minute) * 60 + start.SecondOfMinute;
}

std::optional<TLocalStamp> WrittenAt(const TLineStart& start, bool dayFirst) {
  const int hour = HourOfDay(start);
  return LocalStamp(start.Year, dayFirst ? start.Second : start.First, dayFirst ? start.First : start.Second, hour,
                    start.Minute, start.SecondOfMinute);
}

// What a survey learns of the followed senders' messages: they are gathered and known as the
// reading knows them, and kept as identities only.
class TIdentityFollower final : public IWhatsAppChatSink {
 public:
  TIdentityFollower(std::span<const std::u16string> followed, size_t maxIdentities)
      : FFollowed(followed), FLeft(maxIdentities), FIdentities(followed.size()) {}

  void Start(const TLineStart& start, std::string_view sender, std::string_view text) {
    Flush();
    if (FFollowed.empty() || std::find(FFollowed.begin(), FFollowed.end(), FPending.SenderName(sender)) == FFollowed.end()) return;
    // The identity needs the minute alone, not the date order that only the whole file tells.
    FPending.Start(sender, text, 0, MinuteKey(start), std::nullopt);
  }
  void Continue(std::string_view line) {
    if (FFollowed.empty() || !FPending.Open()) return;
    FPending.Continue(line);
  }
  void Flush() {
    if (!FFollowed.empty() && FPending.Open()) FPending.Flush(*this);
  }
  void MessageRead(const TWhatsAppMessage& message) override {
    const auto found = std::find(FFollowed.begin(), FFollowed.end(), message.Sender);
    if (found == FFollowed.end()) return;
    if (FLeft == 0) return GiveUp();
    --FLeft;
    FIdentities[static_cast<size_t>(found - FFollowed.begin())].push_back(message.Identity);
  }
  bool Progress(uint64_t) override { return true; }
  // Moves what was kept into the survey.
  void Finish(TWhatsAppSurvey& survey) {
    Flush();
    survey.IdentitiesKept = !FFollowed.empty();
    if (survey.IdentitiesKept) survey.Identities = std::move(FIdentities);
  }

 private:
  // Nothing is kept.
  void GiveUp() {
    FFollowed = {};
    FIdentities.clear();
  }

  std::span<const std::u16string> FFollowed;
  size_t FLeft;
  std::vector<std::vector<uint64_t>> FIdentities;
  TPendingMessage FPending;
};

// The date order: a first number over 12 is a day, a second over 12 is a day; without either,
// dotted dates are day first (Europe) and slashed dates with AM/PM month first (America).
class TDateOrderVote {
 public:
  void See(const TLineStart& start) {
    if (!FDecided && (start.First > 12 || start.YearFirst)) FDecided = FDayFirst = true;
    if (!FDecided && start.Second > 12) FDecided = true, FDayFirst = false;
    if (!FSeenAny) FFirstDotted = start.Separator == '.', FFirstMeridiem = start.Meridiem;
    FSeenAny = true;
  }
  bool DayFirst() const {
    if (FDecided) return FDayFirst;
    return FFirstDotted || !FFirstMeridiem;
  }

 private:
  bool FDecided = false, FDayFirst = true, FSeenAny = false, FFirstDotted = false, FFirstMeridiem = false;
};

// How phones name an export: "WhatsApp Chat with Anna.txt", "Chat de WhatsApp con Anna.zip", ...
constexpr std::u16string_view ExportNamePrefixes[] = {
    u"WhatsApp Chat with ", u"WhatsApp Chat - ", u"Чат WhatsApp с ", u"Чат WhatsApp - ", u"WhatsApp Chat mit ",
    u"WhatsApp-Chat mit ", u"WhatsApp-Chat - ", u"Chat de WhatsApp con ", u"Conversa do WhatsApp com ",
    u"Conversa no WhatsApp com ", u"Discussion WhatsApp avec ", u"Chat WhatsApp con ", u"Chat WhatsApp dengan ",
    u"WhatsApp-chat met ", u"WhatsApp Chat met ", u"WhatsApp Sohbeti - "};
constexpr std::u16string_view ExportNameSuffixes[] = {u" ile WhatsApp Sohbeti"};

// Notices that only a group has: it was created, the user was added, its name or subject changed.
constexpr std::string_view GroupNoticePhrases[] = {
    // English
    "created group", "added you", "changed the group name", "changed the subject", "changed this group's",
    // Russian
    "\xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xBB(-\xD0\xB0) \xD0\xB3\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x83",  // создал(-а) группу
    "\xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xBB \xD0\xB3\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x83",  // создал группу
    "\xD0\xB4\xD0\xBE\xD0\xB1\xD0\xB0\xD0\xB2\xD0\xB8\xD0\xBB(-\xD0\xB0) \xD0\xB2\xD0\xB0\xD1\x81",  // добавил(-а) вас
    "\xD0\xBD\xD0\xB0\xD0\xB7\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xB8\xD0\xB5 \xD0\xB3\xD1\x80\xD1\x83\xD0\xBF\xD0\xBF\xD1\x8B",  // название группы
    // German
    "hat die Gruppe", "hat dich hinzugef", "hat den Gruppennamen", "hat den Betreff",
    // Spanish
    "cre\xC3\xB3 el grupo", "te a\xC3\xB1" "adi\xC3\xB3", "cambi\xC3\xB3 el nombre del grupo", "cambi\xC3\xB3 el asunto",
    // Portuguese
    "criou o grupo", "adicionou voc\xC3\xAA", "o nome do grupo", "mudou o assunto", "alterou o assunto",
    // French
    "a cr\xC3\xA9\xC3\xA9 le groupe", "vous a ajout\xC3\xA9", "le nom du groupe", "a modifi\xC3\xA9 le sujet",
    // Italian
    "ha creato il gruppo", "ti ha aggiunto", "il nome del gruppo", "ha cambiato l'oggetto",
    // Turkish
    "grubunu olu\xC5\x9F" "turdu", "sizi ekledi", "grup ad\xC4\xB1n\xC4\xB1", "grup konusunu",
    // Indonesian
    "membuat grup", "menambahkan Anda", "mengubah nama grup", "mengubah subjek",
    // Dutch
    "heeft groep", "heeft je toegevoegd", "heeft de groepsnaam", "heeft het onderwerp"};

// The words of a creation notice, whose quoted name is the one the group was created with.
constexpr std::string_view CreatedPhrases[] = {
    "created group", "\xD1\x81\xD0\xBE\xD0\xB7\xD0\xB4\xD0\xB0\xD0\xBB" /* создал */, "hat die Gruppe",
    "cre\xC3\xB3 el grupo", "criou o grupo", "a cr\xC3\xA9\xC3\xA9 le groupe", "ha creato il gruppo",
    "grubunu olu\xC5\x9F" "turdu", "membuat grup", "heeft groep"};

bool HasAny(std::string_view text, std::span<const std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(), [text](std::string_view phrase) { return text.find(phrase) != std::string_view::npos; });
}

bool IsGroupNotice(std::string_view notice) { return HasAny(notice, GroupNoticePhrases); }

// The quotes that phones put around a group's name, each with the marks that may close it.
struct TQuotes {
  std::string_view Open, Close, OtherClose;
};
constexpr TQuotes NameQuotes[] = {
    {"\"", "\"", {}},
    {"\xE2\x80\x9C", "\xE2\x80\x9D", {}},              // “…”
    {"\xE2\x80\x9E", "\xE2\x80\x9C", "\xE2\x80\x9D"},  // „…“ „…”
    {"\xC2\xAB", "\xC2\xBB", {}},                      // «…»
    {"\xE2\x80\xB9", "\xE2\x80\xBA", {}},              // ‹…›
    {"\xE3\x80\x8C", "\xE3\x80\x8D", {}},              // 「…」
};

// The spaces that French puts inside its quotes: plain, no-break or narrow no-break.
std::string_view TrimmedQuoteSpaces(std::string_view name) {
  bool trimmed = true;
  while (trimmed) {
    trimmed = false;
    for (std::string_view space : {" ", "\xC2\xA0", "\xE2\x80\xAF"}) {
      if (name.starts_with(space)) name.remove_prefix(space.size()), trimmed = true;
      if (name.ends_with(space)) name.remove_suffix(space.size()), trimmed = true;
    }
  }
  return name;
}

// The quoted names of a notice, in "straight", “curly”, „German“, « French » or 「CJK」 quotes.
std::vector<std::string_view> QuotedNames(std::string_view notice) {
  std::vector<std::string_view> names;
  size_t position = 0;
  while (position < notice.size()) {
    const TQuotes* quotes = nullptr;
    size_t open = std::string_view::npos;
    for (const TQuotes& candidate : NameQuotes) {
      const size_t found = notice.find(candidate.Open, position);
      if (found < open) open = found, quotes = &candidate;
    }
    if (!quotes) break;
    const size_t start = open + quotes->Open.size();
    size_t close = std::string_view::npos, closeSize = 0;
    for (std::string_view mark : {quotes->Close, quotes->OtherClose}) {
      const size_t found = mark.empty() ? std::string_view::npos : notice.find(mark, start);
      if (found < close) close = found, closeSize = mark.size();
    }
    if (close == std::string_view::npos) break;
    names.push_back(TrimmedQuoteSpaces(notice.substr(start, close - start)));
    position = close + closeSize;
  }
  return names;
}

// The name a group had before the notice: the one it was created with, or the "from" name of a
// rename that names both; nothing when the notice does not tell.
std::optional<std::string_view> EarlierGroupName(std::string_view notice) {
  const std::vector<std::string_view> names = QuotedNames(notice);
  if (names.empty()) return std::nullopt;
  const bool created = HasAny(notice, CreatedPhrases);
  if (created || names.size() >= 2) return names.front();
  return std::nullopt;
}

// What a chat's notices tell: whether only a group has them, and the name the group had first.
struct TNoticeFinds {
  bool Group = false;
  std::u16string EarliestName;
  uint64_t EarliestAt = UINT64_MAX;  // the line of EarliestName

  void See(std::string_view notice, uint64_t at) {
    if (!IsGroupNotice(notice)) return;
    Group = true;
    const std::optional<std::string_view> earlier = EarlierGroupName(notice);
    if (earlier && !earlier->empty() && EarliestAt == UINT64_MAX) {
      EarliestName = WithoutMarks(Utf8ToUtf16Replacing(*earlier));
      EarliestAt = at;
    }
  }
  void Take(TNoticeFinds& other) {
    Group |= other.Group;
    if (other.EarliestAt < EarliestAt) EarliestName = std::move(other.EarliestName), EarliestAt = other.EarliestAt;
  }
};

// Counts a sender's line: most chats go back and forth between two senders, so the two last are
// tried before the map.
class TSenderTally {
 public:
  void Add(std::string_view sender, uint64_t lines = 1) {
    if (FRecent[0] == FLines.end() || FRecent[0]->first != sender) {
      std::swap(FRecent[0], FRecent[1]);
      if (FRecent[0] == FLines.end() || FRecent[0]->first != sender) FRecent[0] = Find(sender);
    }
    FRecent[0]->second += lines;
  }
  const std::map<std::string, uint64_t, std::less<>>& Lines() const { return FLines; }

 private:
  std::map<std::string, uint64_t, std::less<>>::iterator Find(std::string_view sender) {
    const auto found = FLines.find(sender);
    if (found != FLines.end()) return found;
    if (FLines.size() == MaxWhatsAppSenders) throw EDamagedExport("more senders than a chat can have: not a WhatsApp chat export");
    return FLines.emplace(std::string(sender), 0).first;
  }

  std::map<std::string, uint64_t, std::less<>> FLines;  // names converted once, at the end
  std::array<std::map<std::string, uint64_t, std::less<>>::iterator, 2> FRecent{FLines.end(), FLines.end()};
};

}  // namespace

TWhatsAppSurvey SurveyWhatsAppChat(IByteSource& source, const std::function<bool()>& keepGoing,
                                   std::span<const std::u16string> followed, size_t maxIdentities) {
  TLineStream lines(source);
  TIdentityFollower follower(followed, maxIdentities);
  TSenderTally senderLines, markedLines;  // the lines of senders, and those the phone marked
  TNoticeFinds notices, markedNotices;
  uint64_t marked = 0, lineNumber = 0;
  TDateOrderVote order;
  TWhatsAppSurvey survey;
  bool anyStart = false;
  std::string_view line;
  while (lines.Next(line)) {
    if (keepGoing && !keepGoing()) {
      survey.Finished = false;
      break;
    }
    ++lineNumber;
    const std::optional<TLineStart> start = ReadLineStart(line);
    if (!start) {
      follower.Continue(line);
      continue;
    }
    anyStart = true;
    order.See(*start);
    const auto [sender, text] = SplitBody(start->Body);
    if (sender.empty()) {
      follower.Flush();
      notices.See(text, lineNumber);
      continue;
    }
    if (IsPhoneNotice(*start, text)) {
      follower.Flush();
      markedNotices.See(text, lineNumber);
      markedLines.Add(sender);
      ++marked;
      continue;
    }
    follower.Start(*start, sender, text);
    senderLines.Add(sender);
    ++survey.Messages;
  }
  if (!anyStart && survey.Finished) throw EDamagedExport("no line opens with a date and a time: not a WhatsApp chat export");
  follower.Finish(survey);
  // The phone marks its own lines, which are few beside the senders' words: a file in which most
  // are marked is marked otherwise, and its marked lines are messages.
  survey.PhoneMarksNotices = marked <= survey.Messages;
  if (survey.PhoneMarksNotices) {
    notices.Take(markedNotices);
  } else {
    for (const auto& [name, count] : markedLines.Lines()) senderLines.Add(name, count);
    survey.Messages += marked;
    survey.Identities.clear();
    survey.IdentitiesKept = false;
  }
  survey.GroupNotices = notices.Group;
  survey.EarliestGroupName = std::move(notices.EarliestName);
  std::map<std::u16string, uint64_t> senders;
  for (const auto& [name, count] : senderLines.Lines()) senders[WithoutMarks(Utf8ToUtf16Replacing(name))] += count;
  survey.DayFirst = order.DayFirst();
  survey.Senders.assign(senders.begin(), senders.end());
  std::stable_sort(survey.Senders.begin(), survey.Senders.end(),
                   [](const auto& left, const auto& right) { return left.second > right.second; });
  return survey;
}

TWhatsAppReadResult ReadWhatsAppChat(IByteSource& source, bool dayFirst, IWhatsAppChatSink& sink, bool phoneMarksNotices,
                                     std::span<const std::u16string> followed) {
  TLineStream lines(source);
  TPendingMessage pending;
  TWhatsAppReadResult result;
  std::string_view line;
  while (lines.Next(line)) {
    const std::optional<TLineStart> start = ReadLineStart(line);
    if (!start) {
      pending.Continue(line);
      continue;
    }
    pending.Flush(sink, &result);
    if (!sink.Progress(source.Position())) return result.Finished = false, result;
    const auto [sender, text] = SplitBody(start->Body);
    if (sender.empty() || (phoneMarksNotices && IsPhoneNotice(*start, text))) continue;
    // The others' messages are not gathered at all: their lines are passed over.
    if (!followed.empty() && std::find(followed.begin(), followed.end(), pending.SenderName(sender)) == followed.end()) continue;
    pending.Start(sender, text, SortableTime(*start, dayFirst), MinuteKey(*start), WrittenAt(*start, dayFirst));
  }
  pending.Flush(sink, &result);
  return result;
}

bool OpensWhatsAppMessage(std::string_view line) { return ReadLineStart(line).has_value(); }

namespace {

// A second download of an export is saved as "WhatsApp Chat with Anna (1).txt": still Anna's chat.
std::u16string WithoutCopyNumber(std::u16string_view name) {
  const size_t open = name.rfind(u" (");
  if (!name.ends_with(u')') || open == std::u16string_view::npos || open == 0) return std::u16string(name);
  const std::u16string_view number = name.substr(open + 2, name.size() - open - 3);
  const bool copy = !number.empty() && number.size() <= 3 &&
                    std::all_of(number.begin(), number.end(), [](char16_t unit) { return unit >= u'0' && unit <= u'9'; });
  return std::u16string(copy ? name.substr(0, open) : name);
}

}  // namespace

TWhatsAppChatName WhatsAppChatName(std::string_view path) {
  std::string_view fileName = path.substr(path.rfind('/') + 1);
  // An unzipped iOS export: "WhatsApp Chat - Family/_chat.txt".
  if (fileName == "_chat.txt" && fileName.size() < path.size()) {
    const std::string_view folder = path.substr(0, path.size() - fileName.size() - 1);
    if (!folder.empty()) fileName = folder.substr(folder.rfind('/') + 1);
  }
  const bool named = fileName != "_chat.txt";
  std::u16string name = Utf8ToUtf16Replacing(fileName.ends_with(".txt") || fileName.ends_with(".zip")
                                                 ? fileName.substr(0, fileName.size() - 4)
                                                 : fileName);
  for (std::u16string_view prefix : ExportNamePrefixes) {
    if (name.starts_with(prefix) && name.size() > prefix.size()) return {WithoutCopyNumber(name.substr(prefix.size())), named};
  }
  const std::u16string copied = WithoutCopyNumber(name);
  for (std::u16string_view suffix : ExportNameSuffixes) {
    if (copied.ends_with(suffix) && copied.size() > suffix.size()) return {copied.substr(0, copied.size() - suffix.size()), named};
  }
  return {std::move(name), false};
}

namespace {

// Identities of the followed senders' messages a first reading keeps for a file (16 MB); a file
// past it is read once more for them.
constexpr size_t MaxKeptIdentities = size_t{1} << 21;

std::unique_ptr<IByteSource> OpenChat(const std::string& path) {
  // A chat sent from a phone is sometimes renamed on its way: the content tells a ZIP too.
  if (MatchesMask(path.substr(path.rfind('/') + 1), "*.zip") || IsZipFile(path)) return std::make_unique<TZipChatEntrySource>(path);
  return std::make_unique<TFileByteSource>(path);
}

// Hands the reader's messages on as every chat source's are.
class TMessageForwarder final : public IWhatsAppChatSink {
 public:
  explicit TMessageForwarder(IChatSourceSink& sink) : FSink(sink) {}
  void MessageRead(const TWhatsAppMessage& message) override {
    TSourceMessage read;
    read.SenderId = read.SenderName = SenderUtf8(message.Sender);
    read.Written = message.Written;
    read.Identity = message.Identity;
    read.Order = message.Time;
    if (message.HasWords) read.WideText = &message.Text;
    FSink.MessageRead(read);
  }
  bool Progress(uint64_t position) override { return FSink.Progress(position); }

 private:
  // Names converted once: a chat has few senders and many messages, mostly going back and forth
  // between two, which are tried before the map.
  std::string_view SenderUtf8(std::u16string_view sender) {
    for (const auto* recent : FRecent) {
      if (recent != nullptr && recent->first == sender) return recent->second;
    }
    auto found = FNames.find(sender);
    if (found == FNames.end()) found = FNames.emplace(sender, Utf16ToUtf8(sender)).first;
    FRecent[1] = FRecent[0];
    FRecent[0] = &*found;
    return found->second;
  }

  IChatSourceSink& FSink;
  std::map<std::u16string, std::string, std::less<>> FNames;
  std::array<const std::pair<const std::u16string, std::string>*, 2> FRecent{};
};

TSourceChat ChatOfSurvey(const std::string& path, const TWhatsAppSurvey& survey) {
  const TWhatsAppChatName name = WhatsAppChatName(path);
  TSourceChat chat;
  chat.Id = Utf16ToUtf8(name.Name);
  // A group is named as it was first (the name it was created with, or had before a rename).
  chat.Name = survey.EarliestGroupName.empty() ? chat.Id : Utf16ToUtf8(survey.EarliestGroupName);
  if (survey.GroupNotices) chat.Conference = true;
  chat.NameTellsGroup = name.Named;
  for (const auto& [sender, messages] : survey.Senders) chat.Members.emplace_back(Utf16ToUtf8(sender), Utf16ToUtf8(sender));
  chat.ReadingNotes = std::string(survey.DayFirst ? "D" : "M") + (survey.PhoneMarksNotices ? "N" : "");
  return chat;
}

// The first reading: the chat and its senders' messages, as the survey knows them.
bool HandOnSurvey(const std::string& path, IChatSourceSink& sink) {
  const std::unique_ptr<IByteSource> source = OpenChat(path);
  const std::span<const std::u16string> followed = sink.FollowedSenders();
  const TWhatsAppSurvey survey =
      SurveyWhatsAppChat(*source, [&] { return sink.Progress(source->Position()); }, followed, MaxKeptIdentities);
  if (!survey.Finished) return false;
  TSourceChat chat = ChatOfSurvey(path, survey);
  sink.ChatStarted(chat);
  if (!followed.empty() && !survey.IdentitiesKept) {
    // Too many to keep, or the phone's marked lines are messages: every message once more.
    const std::unique_ptr<IByteSource> again = OpenChat(path);
    TMessageForwarder forwarder(sink);
    if (!ReadWhatsAppChat(*again, survey.DayFirst, forwarder, survey.PhoneMarksNotices).Finished) return false;
  } else {
    for (const auto& [sender, messages] : survey.Senders) {
      TSourceMessage message;
      const std::string name = Utf16ToUtf8(sender);
      message.SenderId = message.SenderName = name;
      const auto index = static_cast<size_t>(std::find(followed.begin(), followed.end(), sender) - followed.begin());
      if (index == followed.size()) {
        for (uint64_t left = messages; left > 0; --left) sink.MessageRead(message);
        continue;
      }
      for (uint64_t identity : survey.Identities[index]) {
        message.Identity = identity;
        sink.MessageRead(message);
      }
    }
  }
  sink.ChatFinished(chat);
  return true;
}

}  // namespace

bool ReadWhatsAppChatFile(const std::string& path, IChatSourceSink& sink) {
  const TSourceChat* first = sink.FirstReadingOf(Utf16ToUtf8(WhatsAppChatName(path).Name));
  if (first == nullptr) return HandOnSurvey(path, sink);
  TSourceChat chat = *first;
  const std::unique_ptr<IByteSource> source = OpenChat(path);
  sink.ChatStarted(chat);
  TMessageForwarder forwarder(sink);
  const bool dayFirst = chat.ReadingNotes.starts_with('D');
  const TWhatsAppReadResult result =
      ReadWhatsAppChat(*source, dayFirst, forwarder, chat.ReadingNotes.ends_with('N'), sink.FollowedSenders());
  if (!result.Finished) return false;
  chat.MessagesNotUtf8 = result.NotUtf8Messages;
  chat.MessagesCut = result.CutMessages;
  sink.ChatFinished(chat);
  return true;
}

}  // namespace lexovar
