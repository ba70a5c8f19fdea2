// The reader of DiscordChatExporter's JSON, streamed.
#include "plugin/chat_sources/discord_export_reader.h"

#include <charconv>
#include <optional>
#include <vector>

#include "plugin/chat_sources/chat_text_markup.h"
#include "plugin/chat_sources/json_source_stream.h"

namespace lexovar {

namespace {

// Roles nest as a path: the root object, its "guild" and "channel" objects, its "messages" array,
// each object in that array, and that message's "author" object.
enum class TRole { Root, Guild, Channel, Messages, Message, Author };

// Gathers the channel's fields before "messages" and each message's fields while inside it, then
// hands the whole message to the sink when its object ends.
class THandler : public TJsonRoleHandler<THandler> {
 public:
  THandler(IChatSourceSink& sink, const TSourceStream& stream) : FSink(sink), FStream(stream) {}

  bool Stopped() const { return FStopped; }
  bool FoundMessages() const { return FFoundMessages; }

  bool Flag(bool value) {
    // Only "isBot" inside an author is kept; every other boolean is passed over.
    if (!FRoles.empty() && FRoles.back() == TRole::Author && FKey == "isBot") FBot = value;
    return true;
  }
  // Numbers reach Scalar as their text; where a string belongs, a number is read otherwise.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool copy) {
    // The flag is raised only around the base call, so Scalar can tell text that came from a
    // number; string values read later are not affected.
    FNumber = true;
    const bool going = TJsonRoleHandler<THandler>::RawNumber(text, length, copy);
    FNumber = false;
    return going;
  }

 private:
  std::optional<TRole> ChildRole(bool array) const {
    // A root that is an array is passed over whole, so such a file reaches no "messages" and ends
    // in EDamagedExport.
    if (FRoles.empty()) return array ? std::nullopt : std::optional(TRole::Root);
    switch (FRoles.back()) {
      case TRole::Root:
        if (!array && FKey == "guild") return TRole::Guild;
        if (!array && FKey == "channel") return TRole::Channel;
        if (array && FKey == "messages") return TRole::Messages;
        return std::nullopt;
      case TRole::Messages: return array ? std::nullopt : std::optional(TRole::Message);
      case TRole::Message: return !array && FKey == "author" ? std::optional(TRole::Author) : std::nullopt;
      default: return std::nullopt;
    }
  }

  friend TJsonRoleHandler<THandler>;

  bool Enter(bool array) {
    const std::optional<TRole> role = ChildRole(array);
    if (!role) return false;
    FRoles.push_back(*role);
    // The chat is named here from whatever "guild" and "channel" fields came before "messages";
    // fields written after it are read too late for this chat.
    if (*role == TRole::Messages) StartChat();
    if (*role == TRole::Message) {
      // Cleared at each message's start, so a key missing from one message cannot carry the
      // previous message's value.
      FId.clear(), FType.clear(), FContent.clear(), FTimestamp.clear(), FAuthorId.clear(), FAuthorName.clear();
      FBot = false;
    }
    return true;
  }

  void StartChat() {
    FFoundMessages = true;
    TSourceChat chat;
    chat.Id = FChannelId;
    // DiscordChatExporter's channel types: DirectTextChat, DirectGroupTextChat, GuildTextChat, ...
    const bool direct = FChannelType.starts_with("Direct") || FChannelType == "DM";
    // "DirectTextChat" is direct without "Group", so it is no conference; "DirectGroupTextChat"
    // and "GuildTextChat" are. A guild channel is named "Guild / #channel" unless the guild's name
    // is empty.
    chat.Conference = !(direct && FChannelType.find("Group") == std::string::npos);
    chat.Name = direct || FGuildName.empty() ? FChannelName : FGuildName + " / #" + FChannelName;
    FChat = std::move(chat);
    FSink.ChatStarted(FChat);
  }

  bool Leave() {
    // Leave follows only the values Enter took, so FRoles is not empty here.
    const TRole role = FRoles.back();
    FRoles.pop_back();
    if (role == TRole::Messages) FSink.ChatFinished(FChat);
    if (role != TRole::Message) return true;
    TSourceMessage message;
    message.SenderId = FAuthorId.empty() ? FAuthorName : FAuthorId;
    message.SenderName = FAuthorName;
    // Replies are words as well; joins, pins, calls and the rest are the app's.
    message.Counts = (FType.empty() || FType == "Default" || FType == "Reply") && !FBot;
    // Time, identity and text are filled only for a sender the sink needs whole; for any other
    // sender the sink gets the sender and Counts alone.
    if (FSink.NeedsWholeMessagesOf(message.SenderId, message.SenderName)) {
      if (FSink.CountsWords()) {
        message.Written = LocalStampOfIsoTime(FTimestamp);
        EraseChatMarkup(FContent);
      }
      message.Identity = MessageIdentity({FId});
      message.Text = FContent;
    }
    FSink.MessageRead(message);
    // A false from Progress makes Leave return false, which halts RapidJSON; ParseJsonSource then
    // sees Stopped and returns false.
    FStopped = !FSink.Progress(FStream.SourcePosition());
    return !FStopped;
  }

  void Scalar(std::string_view text) {
    if (FRoles.empty()) return;
    switch (FRoles.back()) {
      case TRole::Guild:
        if (FKey == "name") FGuildName.assign(text);
        break;
      case TRole::Channel:
        if (FKey == "id") FChannelId.assign(text);
        if (FKey == "type") FChannelType.assign(text);
        if (FKey == "name") FChannelName.assign(text);
        break;
      case TRole::Message:
        if (FKey == "id") FId.assign(text);
        if (FKey == "type") FType.assign(text);
        // Content written as a number is dropped, leaving the text empty.
        if (FKey == "content" && !FNumber) FContent.assign(text);
        if (FKey == "timestamp") FTimestamp.assign(text);
        break;
      case TRole::Author:
        if (FKey == "id") FAuthorId.assign(FNumber ? AuthorIdNumber(text) : text);
        if (FKey == "name") FAuthorName.assign(text);
        break;
      default: break;
    }
  }

  // Discord's ids are unsigned 64-bit numbers, written as strings: one written as a number is
  // the same id only when it is a whole number in that range, written out in full (an exponent
  // or a fraction may have lost the digits that tell two senders apart).
  std::string_view AuthorIdNumber(std::string_view text) const {
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // "1.5e3" stops at '.', so end falls short and this throws; "18446744073709551616" is out of
    // range and throws as well.
    if (error != std::errc() || end != text.data() + text.size()) {
      throw EDamagedExport("the author's \"id\" before byte " + std::to_string(FStream.Tell()) +
                           " is not a whole number of at most 64 bits");
    }
    // The digits are passed on as they were written, not rewritten.
    return text;
  }

  IChatSourceSink& FSink;
  const TSourceStream& FStream;
  std::vector<TRole> FRoles;
  std::string FGuildName, FChannelId, FChannelType, FChannelName;
  TSourceChat FChat;
  std::string FId, FType, FContent, FTimestamp, FAuthorId, FAuthorName;
  bool FBot = false;
  bool FFoundMessages = false;
  bool FStopped = false;
  bool FNumber = false;  // the value being read is a number
};

}  // namespace

bool ReadDiscordExport(IByteSource& source, IChatSourceSink& sink) {
  TSourceStream stream(source);
  THandler handler(sink, stream);
  // Numbers arrive as text, so ids keep every digit instead of becoming doubles.
  if (!ParseJsonSource<THandler, rapidjson::kParseNumbersAsStringsFlag>(stream, handler, &THandler::Stopped)) return false;
  // The JSON parsed whole, but no "messages" array was ever entered at its root.
  if (!handler.FoundMessages()) throw EDamagedExport("JSON without \"messages\": not a DiscordChatExporter export");
  return true;
}

bool ReadDiscordExportFile(const std::string& path, IChatSourceSink& sink) {
  TFileByteSource source(path);
  return ReadDiscordExport(source, sink);
}

bool OpensDiscordExport(std::string_view opening) {
  const size_t guild = opening.find("\"guild\"");
  const size_t channel = opening.find("\"channel\"");
  const size_t messages = opening.find("\"messages\"");
  // With no "messages" in the opening, its position is npos and both comparisons with it hold, so
  // an opening cut off before "messages" still counts as an export.
  return guild != std::string_view::npos && channel != std::string_view::npos && guild < messages && channel < messages &&
         opening.find('{') < guild;
}

}  // namespace lexovar
