// The reader of a chat as signal-export writes it.
#include "plugin/chat_sources/signal_chat_reader.h"

#include <filesystem>
#include <vector>

#include <rapidjson/document.h>

#include "plugin/chat_sources/chat_text_markup.h"
#include "plugin/chat_sources/json_source_stream.h"

namespace lexovar {

// A line parsed in place whose end is known, so that its strings are scanned eight bytes at a time.
struct TInsituLine : rapidjson::InsituStringStream {
  TInsituLine(char* line, size_t size) : rapidjson::InsituStringStream(line), End(line + size) {}
  const char* End;
};

}  // namespace lexovar

// RapidJSON moves a string parsed in place one byte at a time: this moves its plain stretches whole.
template <>
template <>
inline void rapidjson::Reader::ScanCopyUnescapedString(lexovar::TInsituLine& is, lexovar::TInsituLine&) {
  // The stream reads at src_ and writes at dst_, behind it once an escape was decoded.
  const size_t plain = lexovar::PlainStringBytes({is.src_, static_cast<size_t>(is.End - is.src_)});
  if (is.dst_ != is.src_) std::memmove(is.dst_, is.src_, plain);
  is.src_ += plain;
  is.dst_ += plain;
}

namespace lexovar {

namespace {

// "[2024-03-05 10:00:00] ": the opening of a message line of chat.md.
constexpr size_t MarkdownOpening = 22;
bool OpensMarkdownMessage(std::string_view line) {
  return line.size() > MarkdownOpening && line[0] == '[' && line[20] == ']' && line[21] == ' ' &&
         LocalStampOfIsoTime(line.substr(1, 19)).has_value();
}

std::string_view StringField(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return {};
  return {found->value.GetString(), found->value.GetStringLength()};
}

std::optional<TLocalStamp> DateField(const rapidjson::Value& object) {
  const auto found = object.FindMember("date");
  if (found == object.MemberEnd()) return std::nullopt;
  if (found->value.IsString()) return LocalStampOfIsoTime(found->value.GetString());
  if (found->value.IsInt64()) return LocalStampOfUnixTime(static_cast<std::time_t>(found->value.GetInt64() / 1000));
  return std::nullopt;
}

class TMessageOut {
 public:
  TMessageOut(IChatSourceSink& sink, IByteSource& source) : FSink(sink), FSource(source) {}
  // False when the sink stopped; `written()` dates the message where the sink needs it.
  template <typename TWritten>
  bool Send(std::string_view sender, std::string_view dateText, const TWritten& written, std::string_view text, bool counts) {
    TSourceMessage message;
    message.SenderId = sender;
    message.SenderName = sender;
    message.Counts = counts;
    if (FSink.NeedsWholeMessagesOf(sender, sender)) {
      message.Identity = MessageIdentity({dateText, sender, text});
      // Dated and cleaned of markup for a pass that counts words.
      if (FSink.CountsWords()) {
        message.Written = written();
        FText.assign(text);
        EraseChatMarkup(FText);
        text = FText;
      }
      message.Text = text;
    }
    FSink.MessageRead(message);
    return FSink.Progress(FSource.Position());
  }

 private:
  IChatSourceSink& FSink;
  IByteSource& FSource;
  std::string FText;
};

bool ReadJsonLines(TLineStream& lines, TMessageOut& out) {
  std::string_view line;
  uint64_t number = 0;
  // One allocator for every line: a message's values are let go when the next line is parsed.
  std::vector<char> firstChunk(1 << 16);
  rapidjson::MemoryPoolAllocator<> values(firstChunk.data(), firstChunk.size());
  rapidjson::CrtAllocator parseStack;
  // Parsed in place, in a copy of the line whose room stays from one line to the next: the
  // message's texts are then read where they lie, without a copy each.
  std::string text;
  while (lines.Next(line)) {
    ++number;
    if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
    values.Clear();
    rapidjson::Document message(&values, 1024, &parseStack);
    text.assign(line);
    TInsituLine stream(text.data(), text.size());
    message.ParseStream<rapidjson::kParseInsituFlag>(stream);
    if (message.HasParseError() || !message.IsObject()) {
      throw EDamagedExport("line " + std::to_string(number) + " of data.json is no JSON object");
    }
    const auto deleted = message.FindMember("deleted");
    const bool isDeleted = deleted != message.MemberEnd() && deleted->value.IsBool() && deleted->value.GetBool();
    const std::string_view sender = StringField(message, "sender");
    const std::string_view date = StringField(message, "date");
    if (!out.Send(sender, date, [&] { return DateField(message); }, StringField(message, "body"), !isDeleted && !sender.empty())) {
      return false;
    }
  }
  return true;
}

bool ReadMarkdown(TLineStream& lines, TMessageOut& out) {
  std::string_view line;
  std::string sender, date, text;
  bool open = false;
  const auto flush = [&] { return !open || out.Send(sender, date, [&] { return LocalStampOfIsoTime(date); }, text, true); };
  while (lines.Next(line)) {
    if (!OpensMarkdownMessage(line)) {
      // Quoted lines ("> ...") are someone else's words.
      if (open && !line.starts_with('>')) text.append("\n").append(line);
      continue;
    }
    if (!flush()) return false;
    date.assign(line.substr(1, 19));
    const std::string_view body = line.substr(MarkdownOpening);
    const size_t colon = body.find(": ");
    open = colon != std::string_view::npos;
    sender.assign(open ? body.substr(0, colon) : std::string_view());
    text.assign(open ? body.substr(colon + 2) : std::string_view());
  }
  return flush();
}

}  // namespace

bool ReadSignalChatSource(IByteSource& source, const std::string& chatName, bool markdown, IChatSourceSink& sink) {
  TSourceChat chat;
  chat.Id = chatName;
  chat.Name = chatName;
  sink.ChatStarted(chat);
  TLineStream lines(source);
  TMessageOut out(sink, source);
  if (!(markdown ? ReadMarkdown(lines, out) : ReadJsonLines(lines, out))) return false;
  sink.ChatFinished(chat);
  return true;
}

bool ReadSignalChat(const std::string& path, IChatSourceSink& sink) {
  const std::filesystem::path file(path);
  std::string name = file.parent_path().filename().string();
  if (name.empty()) name = file.stem().string();
  TFileByteSource source(path);
  return ReadSignalChatSource(source, name, file.extension() == ".md", sink);
}

bool OpensSignalChat(std::string_view opening) {
  if (OpensMarkdownMessage(opening.substr(0, opening.find('\n')))) return true;
  const std::string_view first = opening.substr(0, opening.find('\n'));
  return first.starts_with('{') && first.find("\"sender\"") != std::string_view::npos && first.find("\"body\"") != std::string_view::npos;
}

}  // namespace lexovar
