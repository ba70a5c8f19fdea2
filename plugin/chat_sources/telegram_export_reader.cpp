// The reader of a Telegram Desktop JSON export, streamed through RapidJSON's SAX reader so that
// memory stays flat whatever the size of the file.
#include "plugin/chat_sources/telegram_export_reader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "plugin/chat_sources/chat_source.h"
#include "plugin/chat_sources/json_source_stream.h"

namespace lexovar {

namespace {

// Where a value sits in the export; everything else is passed over with a depth count only.
enum class TRole { Root, PersonalInformation, ChatsHolder, ChatList, Chat, Messages, Message, TextParts, TextPart };

// Text parts that are not the sender's words: "@name" and a mention by name are the other
// person's name; an address (e-mail or web), a phone or card number, a bot's command ("/start"),
// a ticker ("$USD") and code (inline or a block) are no words of any language. A hashtag is a
// word the sender wrote: its "#" goes as punctuation does. A link under words of the sender's
// own ("text_link") keeps them.
bool IsLeftOutPart(std::string_view type) {
  static constexpr std::string_view LeftOut[] = {"mention", "mention_name", "email", "link", "url", "phone",
                                                 "bank_card", "bot_command", "cashtag", "code", "pre"};
  return std::find(std::begin(LeftOut), std::end(LeftOut), type) != std::end(LeftOut);
}

// The keys that matter, told apart once as they are read rather than compared at every value.
enum class TKey { Other, PersonalInformation, Chats, LeftChats, List, Messages, Text, UserId, Name, Type, Id, From, FromId,
                  ForwardedFrom, Date };

// Told by the length first, so that each comparison is with a known number of bytes (a few
// machine words, not a call): every key of every message comes here.
TKey KeyOf(std::string_view key) {
  const auto is = [key](std::string_view name) { return key == name; };
  switch (key.size()) {
    case 2: return is("id") ? TKey::Id : TKey::Other;
    case 4:
      if (is("text")) return TKey::Text;
      if (is("type")) return TKey::Type;
      if (is("from")) return TKey::From;
      if (is("date")) return TKey::Date;
      if (is("name")) return TKey::Name;
      return is("list") ? TKey::List : TKey::Other;
    case 5: return is("chats") ? TKey::Chats : TKey::Other;
    case 7:
      if (is("from_id")) return TKey::FromId;
      return is("user_id") ? TKey::UserId : TKey::Other;
    case 8: return is("messages") ? TKey::Messages : TKey::Other;
    case 10: return is("left_chats") ? TKey::LeftChats : TKey::Other;
    case 14: return is("forwarded_from") ? TKey::ForwardedFrom : TKey::Other;
    case 20: return is("personal_information") ? TKey::PersonalInformation : TKey::Other;
    default: return TKey::Other;
  }
}

class THandler : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, THandler> {
 public:
  THandler(ITelegramExportSink& sink, const TSourceStream& stream) : FSink(sink), FStream(stream) {}

  bool FoundAny() const { return FFoundAny; }
  bool Cancelled() const { return FCancelled; }

  bool StartObject() { return Enter(false); }
  bool StartArray() { return Enter(true); }
  bool EndObject(rapidjson::SizeType) { return Leave(); }
  bool EndArray(rapidjson::SizeType) { return Leave(); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (FIgnoredDepth == 0) FKey = KeyOf(std::string_view(text, length));
    return true;
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    Scalar(std::string_view(text, length), 0, TValue::String);
    return true;
  }
  bool Int(int value) { return Number(value); }
  bool Uint(unsigned value) { return Number(value); }
  bool Int64(int64_t value) { return Number(value); }
  // Numbers past 64 signed bits or with a fraction are no id; they matter only where an id is read.
  bool Uint64(uint64_t value) {
    const bool fits = value <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    return Number(fits ? std::optional(static_cast<int64_t>(value)) : std::nullopt);
  }
  bool Double(double value) {
    const bool whole = std::trunc(value) == value && value >= -0x1p63 && value < 0x1p63;
    return Number(whole ? std::optional(static_cast<int64_t>(value)) : std::nullopt);
  }
  bool Null() { return Scalar({}, 0, TValue::Other), true; }
  bool Bool(bool) { return Scalar({}, 0, TValue::Other), true; }

 private:
  enum class TValue { String, Number, Other };

  bool Number(std::optional<int64_t> value) { return Scalar({}, value, TValue::Number), true; }

  int64_t Id(std::optional<int64_t> number) const {
    if (number) return *number;
    // Ids are read from "id", "user_id" and "from_id" alone.
    const char* key = FKey == TKey::UserId ? "user_id" : FKey == TKey::FromId ? "from_id" : "id";
    throw EDamagedExport(std::string("the \"") + key + "\" before byte " + std::to_string(FStream.Tell()) +
                         " is not a whole number of at most 64 bits");
  }

  // The role of a value that starts in the current place, or nothing when it is passed over.
  std::optional<TRole> ChildRole(bool array) const {
    if (FRoles.empty()) return array ? std::nullopt : std::optional(TRole::Root);
    switch (FRoles.back()) {
      case TRole::Root:
        if (!array && FKey == TKey::PersonalInformation) return TRole::PersonalInformation;
        if (!array && (FKey == TKey::Chats || FKey == TKey::LeftChats)) return TRole::ChatsHolder;
        if (array && FKey == TKey::Messages) return TRole::Messages;
        return std::nullopt;
      case TRole::ChatsHolder: return array && FKey == TKey::List ? std::optional(TRole::ChatList) : std::nullopt;
      case TRole::ChatList: return array ? std::nullopt : std::optional(TRole::Chat);
      case TRole::Chat: return array && FKey == TKey::Messages ? std::optional(TRole::Messages) : std::nullopt;
      case TRole::Messages: return array ? std::nullopt : std::optional(TRole::Message);
      case TRole::Message: return array && FKey == TKey::Text ? std::optional(TRole::TextParts) : std::nullopt;
      case TRole::TextParts: return array ? std::nullopt : std::optional(TRole::TextPart);
      case TRole::PersonalInformation:
      case TRole::TextPart: return std::nullopt;
    }
    return std::nullopt;
  }

  bool Enter(bool array) {
    if (FIgnoredDepth > 0) return ++FIgnoredDepth, true;
    const std::optional<TRole> role = ChildRole(array);
    if (!role) return ++FIgnoredDepth, true;
    FRoles.push_back(*role);
    FKey = TKey::Other;
    switch (*role) {
      case TRole::Root:
      case TRole::Chat: FChat = TTelegramChat(); break;
      case TRole::Messages:
        FFoundAny = true;
        FSink.ChatStarted(FChat);
        break;
      case TRole::Message: FMessage = TTelegramMessage(), FFrom.clear(), FFromId.clear(), FText.clear(); break;
      case TRole::TextPart:
        FPartStart = FText.size();
        FPartLeftOut = false;
        break;
      default: break;
    }
    return true;
  }

  bool Leave() {
    if (FIgnoredDepth > 0) return --FIgnoredDepth, true;
    const TRole role = FRoles.back();
    FRoles.pop_back();
    FKey = TKey::Other;
    if (role == TRole::Messages) FSink.ChatFinished();
    if (role != TRole::Message) return true;
    FMessage.From = FFrom;
    FMessage.FromId = FFromId;
    FMessage.Text = FText;
    FSink.MessageRead(FMessage);
    FCancelled = !FSink.Progress(FStream.SourcePosition());
    return !FCancelled;
  }

  void Scalar(std::string_view text, std::optional<int64_t> number, TValue kind) {
    const bool isString = kind == TValue::String;
    if (FIgnoredDepth > 0 || FRoles.empty()) return;
    switch (FRoles.back()) {
      case TRole::PersonalInformation:
        if (FKey == TKey::UserId) {
          FFoundAny = true;
          FSink.OwnerFound("user" + (isString ? std::string(text) : std::to_string(Id(number))));
        }
        break;
      case TRole::Root:
      case TRole::Chat:
        if (FKey == TKey::Name && isString) FChat.Name.assign(text);
        if (FKey == TKey::Type && isString) FChat.Type.assign(text);
        if (FKey == TKey::Id && !isString) FChat.Id = Id(number);
        break;
      case TRole::Message:
        if (FKey == TKey::Id && !isString) FMessage.Id = Id(number);
        if (FKey == TKey::Type && isString) FMessage.Service = text != "message";
        if (FKey == TKey::From && isString) FFrom.assign(text);
        // Older exports write the sender's id as a number: the same "user123" that newer ones write.
        if (FKey == TKey::FromId && isString) FFromId.assign(text);
        if (FKey == TKey::FromId && kind == TValue::Number) FFromId = "user" + std::to_string(Id(number));
        if (FKey == TKey::Text && isString) FText.append(text);
        if (FKey == TKey::ForwardedFrom) FMessage.Forwarded = true;
        if (FKey == TKey::Date && isString) FMessage.Written = LocalStampOfIsoTime(text);
        break;
      case TRole::TextParts:
        if (isString) FText.append(text);
        break;
      case TRole::TextPart:
        if (FKey == TKey::Text && isString && !FPartLeftOut) FText.append(text);
        // The type may come after the text. A space in the part's place keeps the words on either
        // side apart ("see" + code + "above").
        if (FKey == TKey::Type && isString && IsLeftOutPart(text)) {
          FPartLeftOut = true;
          FText.resize(FPartStart);
          FText += ' ';
        }
        break;
      default: break;
    }
  }

  ITelegramExportSink& FSink;
  const TSourceStream& FStream;
  std::vector<TRole> FRoles;
  uint64_t FIgnoredDepth = 0;
  TKey FKey = TKey::Other;
  TTelegramChat FChat;
  TTelegramMessage FMessage;
  std::string FFrom, FFromId, FText;
  size_t FPartStart = 0;      // where the text part being read begins in FText
  bool FPartLeftOut = false;  // the part holds no words of the sender (IsLeftOutPart)
  bool FFoundAny = false;
  bool FCancelled = false;
};

}  // namespace

bool ReadTelegramExport(IByteSource& source, ITelegramExportSink& sink) {
  TSourceStream stream(source);
  THandler handler(sink, stream);
  if (!ParseJsonSource(stream, handler, &THandler::Cancelled)) return false;
  if (!handler.FoundAny()) throw EDamagedExport("JSON without chats or account information: not a Telegram export");
  return true;
}

namespace {

// Hands the export on as every chat source is read.
class TChatSourceAdapter final : public ITelegramExportSink {
 public:
  explicit TChatSourceAdapter(IChatSourceSink& sink) : FSink(sink) {}

  void OwnerFound(std::string_view fromId) override { FOwnerId.assign(fromId); }
  void ChatStarted(const TTelegramChat& chat) override {
    FChat.Id = std::to_string(chat.Id);
    FChat.Name = !chat.Name.empty() ? chat.Name : chat.Type == "saved_messages" ? "Saved Messages" : "Deleted account";
    FChat.Conference = IsTelegramGroup(chat.Type);
    FChat.OwnSenderId = FOwnerId;
    FSink.ChatStarted(FChat);
  }
  void MessageRead(const TTelegramMessage& message) override {
    TSourceMessage read;
    read.SenderId = message.FromId.empty() ? message.From : message.FromId;
    read.SenderName = message.From;
    read.Written = message.Written;
    read.Identity = static_cast<uint64_t>(message.Id);
    read.Order = message.Id;
    read.Text = message.Text;
    read.Counts = !message.Service;
    read.Forwarded = message.Forwarded;
    FSink.MessageRead(read);
  }
  void ChatFinished() override { FSink.ChatFinished(FChat); }
  bool Progress(uint64_t position) override { return FSink.Progress(position); }

 private:
  IChatSourceSink& FSink;
  std::string FOwnerId;
  TSourceChat FChat;
};

}  // namespace

bool ReadTelegramExportFile(const std::string& path, IChatSourceSink& sink) {
  TFileByteSource source(path);
  TChatSourceAdapter adapter(sink);
  return ReadTelegramExport(source, adapter);
}

bool IsTelegramGroup(std::string_view chatType) {
  return chatType.find("group") != std::string_view::npos || chatType.find("channel") != std::string_view::npos;
}

}  // namespace lexovar
