// The reader of a Facebook Messenger or Instagram thread, streamed file by file.
#include "plugin/chat_sources/messenger_thread_reader.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/chat_sources/chat_text_markup.h"
#include "plugin/chat_sources/json_source_stream.h"

namespace lexovar {

namespace {

enum class TRole { Root, Participants, Participant, Messages, Message };

// What a message sent besides words: its content, if any, is the app's notice of it ("Anna sent a
// photo.", "Анна отправила фото.") in the language of the phone that exported it.
bool IsAttachmentKey(std::string_view key) {
  constexpr std::string_view Keys[] = {"photos", "videos", "audio_files", "gifs", "files", "sticker"};
  return std::find(std::begin(Keys), std::end(Keys), key) != std::end(Keys);
}

// What the export writes in place of a message that has no words of its sender: an attachment, a
// reaction, a like (in English; a phone set to another language writes them in it, but then the
// message carries what it sent, which tells the notice: see IsAttachmentKey).
bool IsNotice(std::string_view content) {
  constexpr std::string_view Sent[] = {"sent an attachment.", "sent a photo.", "sent a video.", "sent a voice message.",
                                       "sent a GIF.",         "sent a sticker.", "sent a link.", "sent a file."};
  const bool sent = std::any_of(std::begin(Sent), std::end(Sent), [content](std::string_view ending) { return content.ends_with(ending); });
  return sent || content == "Liked a message" || (content.starts_with("Reacted ") && content.ends_with(" to your message"));
}

// The sink's view of a thread over several files: it starts once and ends once.
struct TThreadState {
  TSourceChat Chat;
  size_t Participants = 0;
  bool Started = false;
  bool Skipped = false;  // the sink needs none of its messages
  uint64_t PositionBefore = 0;  // the bytes of the thread's earlier files
};

class THandler : public TJsonRoleHandler<THandler> {
 public:
  THandler(IChatSourceSink& sink, const TSourceStream& stream, TThreadState& thread)
      : FSink(sink), FStream(stream), FThread(thread) {}

  // Stopped by the sink, or passed over (the sink needs none of its messages).
  bool Stopped() const { return FStopped || FThread.Skipped; }
  bool FoundMessages() const { return FFoundMessages; }

  bool Flag(bool value) {
    if (!FRoles.empty() && FRoles.back() == TRole::Message && FKey == "is_unsent") FUnsent = value;
    return true;
  }

 private:
  std::optional<TRole> ChildRole(bool array) const {
    if (FRoles.empty()) return array ? std::nullopt : std::optional(TRole::Root);
    switch (FRoles.back()) {
      case TRole::Root:
        if (array && FKey == "participants") return TRole::Participants;
        if (array && FKey == "messages") return TRole::Messages;
        return std::nullopt;
      case TRole::Participants: return array ? std::nullopt : std::optional(TRole::Participant);
      case TRole::Messages: return array ? std::nullopt : std::optional(TRole::Message);
      default: return std::nullopt;
    }
  }

  friend TJsonRoleHandler<THandler>;

  bool Enter(bool array) {
    const std::optional<TRole> role = ChildRole(array);
    if (!role && !FRoles.empty() && FRoles.back() == TRole::Message && IsAttachmentKey(FKey)) FAttachment = true;
    if (!role) return false;
    FRoles.push_back(*role);
    if (*role == TRole::Participant) ++FThread.Participants;
    if (*role == TRole::Messages) {
      FFoundMessages = true;
      if (!FThread.Started) {
        FThread.Started = true;
        FThread.Chat.Conference = FThread.Participants > 2;
        // Two people: the thread is told whole by them, whatever its title.
        if (FThread.Participants != 2) FThread.Chat.Members.clear();
        FSink.ChatStarted(FThread.Chat);
        FThread.Skipped = FSink.SkipsMessagesOf(FThread.Chat);
      }
    }
    if (*role == TRole::Message) {
      FSender.clear(), FTime.clear(), FContent.clear(), FType.clear();
      FUnsent = false;
      FAttachment = false;
    }
    return true;
  }

  bool Leave() {
    if (FThread.Skipped) return false;
    const TRole role = FRoles.back();
    FRoles.pop_back();
    if (role != TRole::Message) return true;
    RepairEscapedUtf8(FSender);
    TSourceMessage message;
    message.SenderId = FSender;
    message.SenderName = FSender;
    // "Generic" is a message; calls, shares and joins ("Call", "Share", "Subscribe") are not words.
    // A notice is told as well before the repair, which leaves ASCII as it is.
    message.Counts = (FType.empty() || FType == "Generic") && !FUnsent && !FAttachment && !IsNotice(FContent);
    if (!FSink.NeedsWholeMessagesOf(FSender, FSender)) return HandOn(message);
    RepairEscapedUtf8(FContent);
    if (FSink.CountsWords()) {
      int64_t milliseconds = 0;
      std::from_chars(FTime.data(), FTime.data() + FTime.size(), milliseconds);
      message.Written = LocalStampOfUnixTime(static_cast<std::time_t>(milliseconds / 1000));
    }
    message.Identity = MessageIdentity({FTime, FSender, FContent});
    if (FSink.CountsWords()) EraseChatMarkup(FContent);
    message.Text = FContent;
    return HandOn(message);
  }

  bool HandOn(const TSourceMessage& message) {
    FSink.MessageRead(message);
    FStopped = !FSink.Progress(FThread.PositionBefore + FStream.SourcePosition());
    return !FStopped;
  }

  void Scalar(std::string_view text) {
    if (FRoles.empty()) return;
    switch (FRoles.back()) {
      case TRole::Root:
        if (FKey == "title") {
          FThread.Chat.Name.assign(text);
          RepairEscapedUtf8(FThread.Chat.Name);
        }
        break;
      case TRole::Participant:
        if (FKey == "name" && !FThread.Started && FThread.Chat.Members.size() < 2) {
          std::string name(text);
          RepairEscapedUtf8(name);
          FThread.Chat.Members.emplace_back(name, name);
        }
        break;
      case TRole::Message:
        if (FKey == "sender_name") FSender.assign(text);
        if (FKey == "timestamp_ms") FTime.assign(text);
        if (FKey == "content") FContent.assign(text);
        if (FKey == "type") FType.assign(text);
        break;
      default: break;
    }
  }

  IChatSourceSink& FSink;
  const TSourceStream& FStream;
  TThreadState& FThread;
  std::vector<TRole> FRoles;
  std::string FSender, FTime, FContent, FType;
  bool FUnsent = false;
  bool FAttachment = false;
  bool FFoundMessages = false;
  bool FStopped = false;
};

// One file of the thread; false when the sink stopped.
bool ReadThreadPart(IByteSource& source, IChatSourceSink& sink, TThreadState& thread) {
  TSourceStream stream(source);
  THandler handler(sink, stream, thread);
  if (!ParseJsonSource<THandler, rapidjson::kParseNumbersAsStringsFlag>(stream, handler, &THandler::Stopped)) return thread.Skipped;
  if (!handler.FoundMessages()) throw EDamagedExport("JSON without \"messages\": not a thread of Messenger or Instagram");
  return true;
}

}  // namespace

void RepairEscapedUtf8(std::string& text) {
  // U+0080 to U+00FF are C2 80 to C3 BF in UTF-8; anything else is a character past U+00FF.
  const auto high = std::find_if(text.begin(), text.end(), [](char unit) { return static_cast<unsigned char>(unit) >= 0x80; });
  if (high == text.end()) return;  // plain ASCII, the most of texts: nothing to repair
  // A buffer whose room stays from one text to the next (most texts of such an export need it),
  // swapped with the text when the repair holds.
  thread_local std::string bytes;
  bytes.resize(text.size());
  char* kept = std::copy(text.begin(), high, bytes.data());
  for (size_t at = static_cast<size_t>(high - text.begin()); at < text.size(); ++at) {
    const auto unit = static_cast<unsigned char>(text[at]);
    if (unit < 0x80) {
      *kept++ = static_cast<char>(unit);
      continue;
    }
    if ((unit != 0xC2 && unit != 0xC3) || at + 1 == text.size()) return;
    *kept++ = static_cast<char>(((unit & 0x03) << 6) | (static_cast<unsigned char>(text[++at]) & 0x3F));
  }
  bytes.resize(static_cast<size_t>(kept - bytes.data()));
  if (IsWellFormedUtf8(bytes)) text.swap(bytes);
}

bool ReadMessengerThreadFile(IByteSource& source, std::string_view threadId, IChatSourceSink& sink) {
  TThreadState thread;
  thread.Chat.Id.assign(threadId);
  if (!ReadThreadPart(source, sink, thread)) return false;
  sink.ChatFinished(thread.Chat);
  return true;
}

bool ReadMessengerThread(const std::string& path, IChatSourceSink& sink) {
  namespace fs = std::filesystem;
  const fs::path first(path);
  TThreadState thread;
  thread.Chat.Id = first.parent_path().filename().string();
  for (int part = 1;; ++part) {
    const fs::path file = first.parent_path() / ("message_" + std::to_string(part) + ".json");
    if (part > 1 && !FileExists(file.string())) break;
    TFileByteSource source(part == 1 ? path : file.string());
    if (!ReadThreadPart(source, sink, thread)) return false;
    if (thread.Skipped) break;
    thread.PositionBefore += source.Position();
  }
  sink.ChatFinished(thread.Chat);
  return true;
}

bool OpensMessengerThread(std::string_view opening) {
  const size_t participants = opening.find("\"participants\"");
  return participants != std::string_view::npos && opening.find('{') < participants &&
         (opening.find("\"sender_name\"") != std::string_view::npos || opening.find("\"messages\"") != std::string_view::npos);
}

}  // namespace lexovar
