// The reader of a WhatsApp chat export (the text of one chat, UTF-8 with or without a mark).
#include "plugin/import/whatsapp_chat_reader.h"

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/utf.h"

namespace lexovar {

namespace {

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The opening of a message line, as written: the date's first two numbers are day and month in
// an order that only the whole file tells.
struct TLineStart {
  int First = 0, Second = 0, Year = 0;
  int Hour = 0, Minute = 0, SecondOfMinute = 0;
  bool Meridiem = false, Pm = false;
  char Separator = '/';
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
  bool SkipAny(std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(), [this](std::string_view prefix) { return Skip(prefix); });
  }
  // Left-to-right and right-to-left marks, which some phones put before fields.
  void SkipMarks() {
    while (Rest().starts_with("\xE2\x80\x8E") || Rest().starts_with("\xE2\x80\x8F")) FPosition += 3;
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

void ReadMeridiem(TScanner& scanner, TLineStart& start) {
  // Most clocks have 24 hours: the closing "]" or " - " follows at once.
  const std::string_view rest = scanner.Rest();
  if (rest.empty() || rest[0] == ']' || rest.starts_with(" -")) return;
  // After a space, a no-break space or the narrow no-break space that newer phones write.
  for (std::string_view space : {" ", "\xE2\x80\xAF", "\xC2\xA0"}) {
    if (!rest.starts_with(space)) continue;
    for (std::string_view marker : {"AM", "am", "a.m.", "A.M.", "PM", "pm", "p.m.", "P.M."}) {
      if (!rest.substr(space.size()).starts_with(marker)) continue;
      scanner.Advance(space.size() + marker.size());
      start.Meridiem = true;
      start.Pm = marker.front() == 'P' || marker.front() == 'p';
      return;
    }
  }
}

bool ReadTime(TScanner& scanner, TLineStart& start) {
  const auto hour = scanner.Number(1, 2);
  if (!hour || !scanner.Skip(':')) return false;
  const auto minute = scanner.Number(2, 2);
  if (!minute) return false;
  start.Hour = *hour;
  start.Minute = *minute;
  if (scanner.Skip(':')) {
    const auto second = scanner.Number(2, 2);
    if (!second) return false;
    start.SecondOfMinute = *second;
  }
  return start.Hour <= 24 && start.Minute < 60 && start.SecondOfMinute < 60;
}

bool ReadDate(TScanner& scanner, TLineStart& start) {
  const auto first = scanner.Number(1, 2);
  const auto separator = scanner.OneOf("/.-");
  if (!first || !separator) return false;
  const auto second = scanner.Number(1, 2);
  if (!second || !scanner.Skip(*separator)) return false;
  const auto year = scanner.Number(2, 4);
  if (!year) return false;
  start.First = *first;
  start.Second = *second;
  start.Year = *year < 100 ? 2000 + *year : *year;
  start.Separator = *separator;
  return start.First >= 1 && start.First <= 31 && start.Second >= 1 && start.Second <= 31;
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
  if (!ReadDate(scanner, start)) return std::nullopt;
  scanner.Skip('.');
  scanner.Skip(',');
  if (!scanner.Skip(' ')) return std::nullopt;
  if (!ReadTime(scanner, start)) return std::nullopt;
  ReadMeridiem(scanner, start);
  const bool closed = bracketed ? scanner.Skip("] ") : scanner.SkipAny({" - ", " \xE2\x80\x93 "});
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

// Texts that stand for a message without the sender's words.
constexpr std::array<std::u16string_view, 30> Placeholders{
    u"<Media omitted>", u"image omitted", u"video omitted", u"audio omitted", u"sticker omitted", u"GIF omitted",
    u"document omitted", u"Contact card omitted", u"This message was deleted", u"You deleted this message",
    u"This message was deleted.", u"You deleted this message.", u"Missed voice call", u"Missed video call",
    u"null", u"<View once voice message omitted>",
    u"<Без медиафайлов>", u"изображение отсутствует", u"видео отсутствует", u"аудио отсутствует",
    u"стикер отсутствует", u"GIF отсутствует", u"документ отсутствует", u"карточка контакта отсутствует",
    u"Данное сообщение удалено", u"Вы удалили данное сообщение", u"Это сообщение удалено", u"Сообщение удалено",
    u"Пропущенный аудиозвонок", u"Пропущенный видеозвонок"};

// The marker that a message was edited, which phones append to its text.
constexpr std::array<std::u16string_view, 4> EditedMarkers{u"<This message was edited>", u"<Сообщение изменено>",
                                                           u"<Это сообщение изменено>", u"<Изменено>"};

// A file attached on the phone: "<attached: 00000012-PHOTO.jpg>" or "IMG-1.jpg (file attached)".
bool IsAttachment(std::u16string_view text) {
  const bool attachedMark = text.starts_with(u"<attached: ") || text.starts_with(u"<прикреплено: ");
  return (attachedMark && text.ends_with(u">")) || text.ends_with(u"(file attached)") || text.ends_with(u"(файл добавлен)");
}

void DropEditedMarker(std::u16string& text) {
  // Every marker ends in ">"; most texts do not.
  if (!text.ends_with(u'>')) return;
  for (std::u16string_view marker : EditedMarkers) {
    if (text.ends_with(marker)) {
      text.erase(text.size() - marker.size());
      Trim(text);
      return;
    }
  }
}

bool IsPlaceholder(std::u16string_view text) {
  return text.empty() || IsAttachment(text) ||
         std::find(Placeholders.begin(), Placeholders.end(), text) != Placeholders.end();
}

std::u16string WithoutMarks(std::u16string text) {
  EraseDirectionMarks(text);
  return text;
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
  void Start(std::string_view sender, std::string_view firstLine, int64_t time) {
    FSender = FSenderNames.Find(sender);
    FText.clear();
    FNotUtf8 = !AppendUtf8ToUtf16(firstLine, FText);
    FTime = time;
    FOpen = true;
  }
  void Continue(std::string_view line) {
    if (!FOpen) return;
    if (FText.size() > MaxWhatsAppMessageUnits) {
      throw EDamagedExport("a message of more than " + std::to_string(MaxWhatsAppMessageUnits) +
                           " characters: not a WhatsApp chat export");
    }
    FText += u"\r\n";
    FNotUtf8 |= !AppendUtf8ToUtf16(line, FText);
  }
  // Hands the message on when it holds words; true when its bytes were not all UTF-8.
  bool Flush(IWhatsAppChatSink& sink) {
    if (!FOpen) return false;
    FOpen = false;
    EraseDirectionMarks(FText);
    Trim(FText);
    DropEditedMarker(FText);
    if (!IsPlaceholder(FText)) sink.MessageRead(TWhatsAppMessage{FSender, FText, FTime});
    return FNotUtf8;
  }

 private:
  TSenderNames FSenderNames;
  std::u16string_view FSender;
  std::u16string FText;
  int64_t FTime = 0;
  bool FNotUtf8 = false;
  bool FOpen = false;
};

int64_t SortableTime(const TLineStart& start, bool dayFirst) {
  const int day = dayFirst ? start.First : start.Second;
  const int month = dayFirst ? start.Second : start.First;
  int hour = start.Hour;
  if (start.Meridiem) hour = hour % 12 + (start.Pm ? 12 : 0);
  return ((((int64_t{start.Year} * 13 + month) * 32 + day) * 24 + hour) * 60 + start.Minute) * 60 + start.SecondOfMinute;
}

// The date order: a first number over 12 is a day, a second over 12 is a day; without either,
// dotted dates are day first (Europe) and slashed dates with AM/PM month first (America).
class TDateOrderVote {
 public:
  void See(const TLineStart& start) {
    if (!FDecided && start.First > 12) FDecided = FDayFirst = true;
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

}  // namespace

TWhatsAppSurvey SurveyWhatsAppChat(IByteSource& source, const std::function<bool()>& keepGoing) {
  TLineStream lines(source);
  std::map<std::string, uint64_t, std::less<>> rawSenders;  // names converted once, at the end
  TDateOrderVote order;
  TWhatsAppSurvey survey;
  bool anyStart = false;
  std::string_view line;
  while (lines.Next(line)) {
    if (keepGoing && !keepGoing()) {
      survey.Finished = false;
      break;
    }
    const std::optional<TLineStart> start = ReadLineStart(line);
    if (!start) continue;
    anyStart = true;
    order.See(*start);
    const std::string_view sender = SplitBody(start->Body).first;
    if (sender.empty()) continue;
    auto found = rawSenders.find(sender);
    if (found == rawSenders.end()) {
      if (rawSenders.size() == MaxWhatsAppSenders) {
        throw EDamagedExport("more senders than a chat can have: not a WhatsApp chat export");
      }
      found = rawSenders.emplace(std::string(sender), 0).first;
    }
    ++found->second;
    ++survey.Messages;
  }
  std::map<std::u16string, uint64_t> senders;
  for (const auto& [name, count] : rawSenders) senders[WithoutMarks(Utf8ToUtf16Replacing(name))] += count;
  if (!anyStart && survey.Finished) throw EDamagedExport("no line opens with a date and a time: not a WhatsApp chat export");
  survey.DayFirst = order.DayFirst();
  survey.Senders.assign(senders.begin(), senders.end());
  std::stable_sort(survey.Senders.begin(), survey.Senders.end(),
                   [](const auto& left, const auto& right) { return left.second > right.second; });
  return survey;
}

TWhatsAppReadResult ReadWhatsAppChat(IByteSource& source, bool dayFirst, IWhatsAppChatSink& sink) {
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
    result.NotUtf8Messages += pending.Flush(sink);
    if (!sink.Progress(source.Position())) return result.Finished = false, result;
    const auto [sender, text] = SplitBody(start->Body);
    if (!sender.empty()) pending.Start(sender, text, SortableTime(*start, dayFirst));
  }
  result.NotUtf8Messages += pending.Flush(sink);
  return result;
}

bool OpensWhatsAppMessage(std::string_view line) { return ReadLineStart(line).has_value(); }

std::u16string WhatsAppChatName(std::string_view fileName) {
  std::u16string name = Utf8ToUtf16Replacing(BaseNameWithoutExtension(fileName));
  for (std::u16string_view prefix : {u"WhatsApp Chat with ", u"WhatsApp Chat - ", u"Чат WhatsApp с ", u"Чат WhatsApp - "}) {
    if (name.starts_with(prefix) && name.size() > prefix.size()) return name.substr(prefix.size());
  }
  return name;
}

}  // namespace lexovar
