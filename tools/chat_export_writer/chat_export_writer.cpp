// Writers of the chat exports that the import reads: Telegram Desktop's JSON (whole account or one
// chat) and WhatsApp's chat text in every line shape phones write, alone or in a ZIP.
#include "tools/chat_export_writer/chat_export_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/utf.h"

namespace lexovar {

namespace {

using TJsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Passes the view's length explicitly, so the text need not be null-terminated and embedded zero
// bytes are written too.
void WriteString(TJsonWriter& json, std::string_view text) {
  json.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// A message with at most one part, that part plain and TextAsArray unset, is written as a bare
// JSON string, and no parts give "". Otherwise an array is written where plain parts are bare
// strings and every other part is an object with "type" and "text". A plain part followed by a
// bold one gives ["…", {"type": "bold", "text": "…"}].
void WriteText(TJsonWriter& json, const TTelegramExportMessage& message) {
  const bool plainString = !message.TextAsArray && message.Text.size() <= 1 &&
                           (message.Text.empty() || message.Text.front().Type == "plain");
  if (plainString) return WriteString(json, message.Text.empty() ? "" : message.Text.front().Text);
  json.StartArray();
  for (const TTelegramTextPart& part : message.Text) {
    if (part.Type == "plain") {
      WriteString(json, part.Text);
      continue;
    }
    json.StartObject();
    json.Key("type");
    WriteString(json, part.Type);
    json.Key("text");
    WriteString(json, part.Text);
    json.EndObject();
  }
  json.EndArray();
}

// Keys come in a fixed order and every message gets the same fixed date. A service message swaps
// "from"/"from_id" for "actor"/"actor_id" and always carries the action "pin_message".
// "forwarded_from" appears only when ForwardedFrom is non-empty.
void WriteMessage(TJsonWriter& json, const TTelegramExportMessage& message) {
  json.StartObject();
  json.Key("id");
  json.Int64(message.Id);
  json.Key("type");
  WriteString(json, message.Service ? "service" : "message");
  json.Key("date");
  WriteString(json, "2021-03-04T05:06:07");
  json.Key(message.Service ? "actor" : "from");
  WriteString(json, message.From);
  json.Key(message.Service ? "actor_id" : "from_id");
  WriteString(json, message.FromId);
  if (message.Service) {
    json.Key("action");
    WriteString(json, "pin_message");
  }
  if (!message.ForwardedFrom.empty()) {
    json.Key("forwarded_from");
    WriteString(json, message.ForwardedFrom);
  }
  json.Key("text");
  WriteText(json, message);
  json.EndObject();
}

// The chat's fields; the messages follow, written by the caller.
void StartChat(TJsonWriter& json, const TTelegramExportChat& chat) {
  // Writes only keys, so the caller must already have an object open. The "messages" array stays
  // open for the caller to fill and close.
  json.Key("name");
  WriteString(json, chat.Name);
  json.Key("type");
  WriteString(json, chat.Type);
  json.Key("id");
  json.Int64(chat.Id);
  json.Key("messages");
  json.StartArray();
}

// Closes the messages array but not the enclosing object, which the caller opens before and closes
// after.
void WriteChat(TJsonWriter& json, const TTelegramExportChat& chat) {
  StartChat(json, chat);
  for (const TTelegramExportMessage& message : chat.Messages) WriteMessage(json, message);
  json.EndArray();
}

// Leaves three containers open: the root object, the "chats" object and its "list" array.
// EndAccount closes them in reverse order. personal_information is closed here, so nothing may be
// added to it later.
void StartAccount(TJsonWriter& json, int64_t userId) {
  json.StartObject();
  json.Key("about");
  WriteString(json, "Here is the data you requested.");
  json.Key("personal_information");
  json.StartObject();
  json.Key("user_id");
  json.Int64(userId);
  json.Key("first_name");
  WriteString(json, std::string(DemoUserName));
  json.EndObject();
  json.Key("chats");
  json.StartObject();
  json.Key("about");
  WriteString(json, "This page lists all chats from this export.");
  json.Key("list");
  json.StartArray();
}

// Must follow StartAccount after the chats are written: it closes the list array, then the chats
// object, then the root object.
void EndAccount(TJsonWriter& json) {
  json.EndArray();
  json.EndObject();
  json.EndObject();
}

// Keeps the last two decimal digits, zero-padded. 2020 gives "20" and 7 gives "07".
std::string Two(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

// Builds the prefix in front of the sender, including its trailing separator. Only DaySlashed
// prints the full four-digit year; the other styles use its last two digits. Only Bracketed prints
// seconds.
std::string DateAndTime(const TWhatsAppLine& line, TWhatsAppStyle style) {
  const std::string year = Two(line.Year);
  switch (style) {
    case TWhatsAppStyle::DaySlashed:
      return Two(line.Day) + "/" + Two(line.Month) + "/" + std::to_string(line.Year) + ", " + Two(line.Hour) + ":" +
             Two(line.Minute) + " - ";
    case TWhatsAppStyle::MonthSlashed12h: {
      // Maps the 0–23 hour to a 12-hour clock: 0 gives 12 AM, 12 gives 12 PM, 13 gives 1 PM.
      // Month, day and hour are printed without padding in this style.
      const int hour = line.Hour % 12 == 0 ? 12 : line.Hour % 12;
      return std::to_string(line.Month) + "/" + std::to_string(line.Day) + "/" + year + ", " + std::to_string(hour) +
             ":" + Two(line.Minute) + "\xE2\x80\xAF" + (line.Hour < 12 ? "AM" : "PM") + " - ";
    }
    case TWhatsAppStyle::DayDotted:
      return Two(line.Day) + "." + Two(line.Month) + "." + year + ", " + Two(line.Hour) + ":" + Two(line.Minute) + " - ";
    case TWhatsAppStyle::Bracketed:
      return "[" + Two(line.Day) + "." + Two(line.Month) + "." + year + ", " + Two(line.Hour) + ":" + Two(line.Minute) +
             ":" + Two(line.Second) + "] ";
  }
  // Reached only for a value outside the enumerators; the line is then written with no date
  // prefix.
  return {};
}

// Inserted by WriteWhatsAppChat where a chat's DirectionMarks is set.
constexpr std::string_view LeftToRightMark = "\xE2\x80\x8E";

// The generated messages of a chat, as UTF-8.
class TChatGenerator : public TDemoConversation {
 public:
  using TDemoConversation::TDemoConversation;
  // Draws the next generated message from the base class's random sequence, so every call advances
  // the same generator the Chance calls use.
  std::string Sentence() { return Utf16ToUtf8(Message()); }
};

// Indexed modulo its size by the demo writers, so chat names repeat after five chats.
constexpr const char* Contacts[] = {"Анна", "Bob Smith", "Сергей Петров", "Mary", "Олег"};

// Writes the JSON text to a file as it grows, so that a large export needs little memory.
class TJsonFile {
 public:
  // FJson is declared after FBuffer, so it is constructed after the buffer it writes into; the
  // member order must stay that way. An unopenable path throws before anything is written.
  explicit TJsonFile(const std::string& path) : FOut(path, std::ios::binary), FJson(FBuffer) {
    if (!FOut) throw std::runtime_error("cannot write " + path);
  }
  TJsonWriter& Json() { return FJson; }
  // Without always, flushes only once at least 1 MiB has built up, keeping memory bounded.
  // Drain(true) writes whatever remains and must come after the last JSON call.
  void Drain(bool always) {
    if (!always && FBuffer.GetSize() < (1u << 20)) return;
    FOut.write(FBuffer.GetString(), static_cast<std::streamsize>(FBuffer.GetSize()));
    FBytes += FBuffer.GetSize();
    FBuffer.Clear();
  }
  // Counts only drained bytes; text still sitting in the buffer is not included until a Drain
  // writes it out.
  uint64_t Bytes() const { return FBytes; }

 private:
  std::ofstream FOut;
  rapidjson::StringBuffer FBuffer;
  TJsonWriter FJson;
  uint64_t FBytes = 0;
};

}  // namespace

// With WholeAccount unset, the root object is itself the first chat: its fields sit directly in
// the root, later chats are ignored, and an empty Chats gives "{}".
std::string WriteTelegramExport(const TTelegramExport& exported) {
  rapidjson::StringBuffer buffer;
  TJsonWriter json(buffer);
  if (!exported.WholeAccount) {
    json.StartObject();
    if (!exported.Chats.empty()) WriteChat(json, exported.Chats.front());
    json.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
  }
  // Each chat in a whole-account export is wrapped in its own object inside chats.list.
  StartAccount(json, exported.UserId);
  for (const TTelegramExportChat& chat : exported.Chats) {
    json.StartObject();
    WriteChat(json, chat);
    json.EndObject();
  }
  EndAccount(json);
  return std::string(buffer.GetString(), buffer.GetSize());
}

// Each line ends with "\n". A Text holding "\n" thus spans several physical lines, the later ones
// without a date prefix.
std::string WriteWhatsAppChat(const TWhatsAppChat& chat) {
  std::string out = chat.ByteOrderMark ? "\xEF\xBB\xBF" : "";
  for (const TWhatsAppLine& line : chat.Lines) {
    // A notice (empty Sender) or a phone-written line gets a mark before its date. A phone line
    // with a sender also gets one after "Name: ". A sender's own words get no mark, even when
    // DirectionMarks is set.
    const bool marked = chat.DirectionMarks && (line.Sender.empty() || line.ByPhone);
    if (marked) out += LeftToRightMark;
    out += DateAndTime(line, chat.Style);
    if (!line.Sender.empty()) out += line.Sender + ": ";
    if (marked && !line.Sender.empty()) out += LeftToRightMark;
    out += line.Text;
    out += '\n';
  }
  return out;
}

// The whole archive is written into a fixed memory buffer, so the buffer must be large enough up
// front: 1 MiB plus, for each file, its content size, its name length and 512 bytes for headers.
std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bytes(1 << 20, '\0');
  for (const auto& [name, content] : files) bytes.resize(bytes.size() + content.size() + name.size() + 512);
  size_t used = 0;
  archive* zip = archive_write_new();
  archive_write_set_format_zip(zip);
  if (archive_write_open_memory(zip, bytes.data(), bytes.size(), &used) != ARCHIVE_OK) {
    archive_write_free(zip);
    throw std::runtime_error("cannot start a ZIP archive");
  }
  for (const auto& [name, content] : files) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_write_header(zip, entry);
    archive_write_data(zip, content.data(), content.size());
    archive_entry_free(entry);
  }
  // Closing writes the archive's trailing central directory; `used` reaches the final length only
  // after this call, and that length trims the buffer.
  archive_write_close(zip);
  archive_write_free(zip);
  bytes.resize(used);
  return bytes;
}

// The guild id is always "0" and the mentions array always empty. Everything else comes from the
// export and its messages, written in the given order.
std::string WriteDiscordExport(const TDiscordExport& exported) {
  rapidjson::StringBuffer buffer;
  TJsonWriter json(buffer);
  json.StartObject();
  json.Key("guild");
  json.StartObject();
  json.Key("id");
  WriteString(json, "0");
  json.Key("name");
  WriteString(json, exported.GuildName);
  json.EndObject();
  json.Key("channel");
  json.StartObject();
  json.Key("id");
  WriteString(json, exported.ChannelId);
  json.Key("type");
  WriteString(json, exported.ChannelType);
  json.Key("name");
  WriteString(json, exported.ChannelName);
  json.EndObject();
  json.Key("messages");
  json.StartArray();
  for (const TSourceExportMessage& message : exported.Messages) {
    json.StartObject();
    json.Key("id");
    WriteString(json, message.Id);
    json.Key("type");
    WriteString(json, message.Type);
    json.Key("timestamp");
    const std::time_t when = message.UnixSeconds;
    char stamp[40];
    // Formats in UTC via gmtime with a fixed ".000+00:00" suffix, so milliseconds are always zero.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S.000+00:00", std::gmtime(&when));
    WriteString(json, stamp);
    json.Key("content");
    WriteString(json, message.Text);
    json.Key("author");
    json.StartObject();
    json.Key("id");
    WriteString(json, message.SenderId);
    json.Key("name");
    WriteString(json, message.SenderName);
    json.Key("isBot");
    // A sender counts as a bot only when the name ends in "Bot", case-sensitively.
    json.Bool(message.SenderName.ends_with("Bot"));
    json.EndObject();
    json.Key("mentions");
    json.StartArray();
    json.EndArray();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
  return buffer.GetString();
}

namespace {

// A JSON string whose every byte past ASCII is a \u00XX escape, as Facebook writes its exports.
std::string MojibakeString(std::string_view text) {
  rapidjson::StringBuffer buffer;
  TJsonWriter json(buffer);
  WriteString(json, text);
  std::string escaped;
  for (const char byte : std::string_view(buffer.GetString(), buffer.GetSize())) {
    char code[8];
    std::snprintf(code, sizeof code, "\\u%04x", static_cast<unsigned char>(byte));
    if (static_cast<unsigned char>(byte) >= 0x80) escaped += code;
    else escaped += byte;
  }
  return escaped;
}

}  // namespace

// The JSON is built by hand, with newlines and indentation, rather than through the writer. Each
// name, title and text goes through MojibakeString. timestamp_ms is UnixSeconds × 1000, so
// 1600000000 becomes 1600000000000.
std::string WriteMessengerThreadFile(const TMessengerThreadFile& thread) {
  std::string out = "{\n  \"participants\": [";
  for (size_t i = 0; i < thread.Participants.size(); ++i) {
    out += (i ? ", " : "") + std::string("{\"name\": ") + MojibakeString(thread.Participants[i]) + "}";
  }
  out += "],\n  \"messages\": [";
  for (size_t i = 0; i < thread.Messages.size(); ++i) {
    const TSourceExportMessage& message = thread.Messages[i];
    // Type "Default" becomes "Generic"; any other Type is copied between quotes without escaping.
    out += (i ? ",\n    " : "\n    ") + std::string("{\"sender_name\": ") + MojibakeString(message.SenderName) +
           ", \"timestamp_ms\": " + std::to_string(message.UnixSeconds * 1000) + ", \"content\": " + MojibakeString(message.Text) +
           ", \"type\": \"" + (message.Type == "Default" ? "Generic" : message.Type) + "\", \"is_geoblocked_for_viewer\": false}";
  }
  out += "\n  ],\n  \"title\": " + MojibakeString(thread.Title) + ",\n  \"is_still_participant\": true,\n  \"thread_path\": \"inbox/thread\"\n}\n";
  return out;
}

// Produces one JSON object per message, each on its own line ending in "\n".
std::string WriteSignalChatData(const std::vector<TSourceExportMessage>& messages) {
  std::string lines;
  for (const TSourceExportMessage& message : messages) {
    rapidjson::StringBuffer buffer;
    TJsonWriter json(buffer);
    json.StartObject();
    json.Key("date");
    const std::time_t when = message.UnixSeconds;
    char stamp[24];
    // Uses the local time zone, unlike the UTC timestamps of the Discord and Slack writers, so the
    // output depends on the machine's zone.
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&when));
    WriteString(json, stamp);
    json.Key("sender");
    // SenderId "42" marks the user's own messages and prints "Me"; any other sender prints
    // SenderName.
    WriteString(json, message.SenderId == "42" ? "Me" : message.SenderName);
    json.Key("body");
    WriteString(json, message.Text);
    json.Key("quote");
    WriteString(json, "");
    json.Key("deleted");
    // Every message whose Type is not "Default" is flagged as deleted.
    json.Bool(message.Type != "Default");
    json.EndObject();
    lines.append(buffer.GetString()).append("\n");
  }
  return lines;
}

// The users map keys on SenderId, so a repeated id keeps the last name seen. The days map groups
// messages by UTC calendar day and keeps their input order within a day.
std::string WriteSlackExport(const std::vector<TSourceExportMessage>& messages) {
  std::map<std::string, std::string> users;  // id: name
  std::map<std::string, std::vector<const TSourceExportMessage*>> days;
  for (const TSourceExportMessage& message : messages) {
    users[message.SenderId] = message.SenderName;
    const std::time_t when = message.UnixSeconds;
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", std::gmtime(&when));
    // Stores pointers into `messages`, so the vector must stay unchanged until the day files below
    // are written.
    days[day].push_back(&message);
  }
  rapidjson::StringBuffer usersJson;
  TJsonWriter json(usersJson);
  json.StartArray();
  for (const auto& [id, name] : users) {
    json.StartObject();
    json.Key("id");
    WriteString(json, id);
    json.Key("name");
    WriteString(json, "handle" + id);
    json.Key("real_name");
    WriteString(json, name);
    json.EndObject();
  }
  json.EndArray();
  std::vector<std::pair<std::string, std::string>> files = {
      {"users.json", usersJson.GetString()}, {"channels.json", "[]"},
      {"dms.json", R"([{"id": "D500", "created": 1600000000, "members": ["42", "77"]}])"}};
  // Iterating the sorted day keys in reverse puts the newest day's file first among the archive's
  // entries.
  for (auto day = days.rbegin(); day != days.rend(); ++day) {
    rapidjson::StringBuffer buffer;
    TJsonWriter dayJson(buffer);
    dayJson.StartArray();
    for (const TSourceExportMessage* message : day->second) {
      dayJson.StartObject();
      dayJson.Key("type");
      WriteString(dayJson, "message");
      if (message->Type != "Default") {
        dayJson.Key("subtype");
        WriteString(dayJson, "pinned_item");
      }
      dayJson.Key("user");
      WriteString(dayJson, message->SenderId);
      dayJson.Key("text");
      WriteString(dayJson, message->Text);
      dayJson.Key("ts");
      // The seconds plus a fixed fraction; messages in the same second therefore share a ts.
      WriteString(dayJson, std::to_string(message->UnixSeconds) + ".000100");
      dayJson.EndObject();
    }
    dayJson.EndArray();
    files.emplace_back("D500/" + day->first + ".json", buffer.GetString());
  }
  return WriteZip(files);
}

// Writes the account straight to disk through TJsonFile, so memory stays near 1 MiB whatever the
// message count. For a given Seed the output is reproducible only while the order and number of
// generator calls stays the same.
TDemoSummary WriteDemoTelegramExport(const std::string& path, const TDemoOptions& options) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  TChatGenerator generator(options.Seed);
  TJsonFile file(path);
  TDemoSummary summary;
  const int64_t userId = 777000111;
  StartAccount(file.Json(), userId);
  // With Messages 600, each chat holds 100, giving six chats. With Messages under 6 each chat
  // holds one. With Messages 0 the loop never runs and the list stays empty.
  const uint64_t perChat = std::max<uint64_t>(1, options.Messages / 6);
  for (uint64_t written = 0, chatIndex = 0; written < options.Messages; ++chatIndex) {
    TTelegramExportChat chat;
    // Chat indexes 2, 5, 8, … become supergroups named after their index; the rest are personal
    // chats named after a contact. Ids run from 1000 and message ids restart at 1 in every chat.
    const bool group = chatIndex % 3 == 2;
    const char* contact = Contacts[chatIndex % std::size(Contacts)];
    chat.Name = group ? "Book club " + std::to_string(chatIndex) : contact;
    chat.Type = group ? "private_supergroup" : "personal_chat";
    chat.Id = 1000 + static_cast<int64_t>(chatIndex);
    file.Json().StartObject();
    StartChat(file.Json(), chat);
    for (uint64_t index = 0; index < perChat && written < options.Messages; ++index, ++written) {
      TTelegramExportMessage message;
      message.Id = static_cast<int64_t>(index + 1);
      // Each draw advances the shared generator. Own 50%, service 2%, forwarded 3%, and 20% adds a
      // bold second part, which forces the text into an array.
      const bool own = generator.Chance(50);
      message.From = own ? std::string(DemoUserName) : contact;
      message.FromId = own ? "user" + std::to_string(userId) : "user" + std::to_string(chat.Id);
      message.Service = generator.Chance(2);
      if (generator.Chance(3)) message.ForwardedFrom = "News channel";
      message.Text.push_back({"plain", generator.Sentence()});
      if (generator.Chance(20)) message.Text.push_back({"bold", generator.Sentence()});
      // Only own messages that are neither service messages nor forwarded are counted.
      summary.OwnMessages += own && !message.Service && message.ForwardedFrom.empty();
      WriteMessage(file.Json(), message);
      // Called after every message, so the buffer is flushed as soon as it passes 1 MiB.
      file.Drain(false);
    }
    file.Json().EndArray();
    file.Json().EndObject();
  }
  EndAccount(file.Json());
  // Flushes the tail so that Bytes reflects the whole file.
  file.Drain(true);
  summary.Files = 1;
  summary.Bytes = file.Bytes();
  return summary;
}

// Chats take the four styles in turn, and only Bracketed chats carry direction marks. Each chat
// opens with a notice line with an empty sender. Chat index 1 is written as a ZIP instead of plain
// text.
TDemoSummary WriteDemoWhatsAppFolder(const std::string& folder, const TDemoOptions& options) {
  std::filesystem::create_directories(folder);
  TChatGenerator generator(options.Seed);
  TDemoSummary summary;
  constexpr TWhatsAppStyle Styles[] = {TWhatsAppStyle::DaySlashed, TWhatsAppStyle::MonthSlashed12h,
                                       TWhatsAppStyle::DayDotted, TWhatsAppStyle::Bracketed};
  // Caps a chat at 200,000 messages. With Messages 10 each chat holds 5, giving two chats.
  const uint64_t perChat = std::max<uint64_t>(1, std::min<uint64_t>(options.Messages / 2, 200000));
  for (uint64_t written = 0, chatIndex = 0; written < options.Messages; ++chatIndex) {
    const char* contact = Contacts[chatIndex % std::size(Contacts)];
    // After the five contacts run out, the chat index is appended, keeping file names unique:
    // index 5 gives "Анна 5".
    const std::string round = chatIndex < std::size(Contacts) ? "" : " " + std::to_string(chatIndex);
    const std::string name = "WhatsApp Chat with " + std::string(contact) + round + ".txt";
    TWhatsAppChat chat;
    chat.Style = Styles[chatIndex % std::size(Styles)];
    chat.DirectionMarks = chat.Style == TWhatsAppStyle::Bracketed;
    chat.Lines.push_back({2020, 1, 1, 0, 0, 0, "", "Messages and calls are end-to-end encrypted."});
    for (uint64_t index = 0; index < perChat && written < options.Messages; ++index, ++written) {
      const bool own = generator.Chance(50);
      // One message a minute, so that the chat runs forward in time as a real one does.
      const auto minutes = [index](uint64_t per, uint64_t modulo) { return static_cast<int>(index / per % modulo); };
      // Message index i is the minute count. Minute is i%60, hour is i/60%24, day is i/1440%28+1,
      // month is i/40320%12+1, and the year advances every 483,840 minutes (12×28 days). Index
      // 1500 gives day 1+1, hour 1, minute 0.
      TWhatsAppLine line{2020 + static_cast<int>(index / 483840), minutes(40320, 12) + 1, minutes(1440, 28) + 1,
                         minutes(60, 24), minutes(1, 60), 0, own ? std::string(DemoUserName) : std::string(contact),
                         generator.Sentence()};
      if (generator.Chance(5)) line.Text += "\n" + generator.Sentence();
      // 3% of messages become a phone-written media placeholder, replacing any generated text
      // including a continuation line; these are not counted as own messages below.
      if (generator.Chance(3)) line.Text = "<Media omitted>", line.ByPhone = true;
      summary.OwnMessages += own && line.Text != "<Media omitted>";
      chat.Lines.push_back(std::move(line));
    }
    std::string bytes = WriteWhatsAppChat(chat);
    std::string fileName = name;
    // The zip holds the text file under its .txt name while the file on disk gets a .zip name.
    if (chatIndex == 1) {
      bytes = WriteZip({{name, bytes}});
      fileName = "WhatsApp Chat - " + std::string(contact) + round + ".zip";
    }
    std::ofstream(std::filesystem::path(folder) / fileName, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    summary.Bytes += bytes.size();
    ++summary.Files;
  }
  return summary;
}

namespace {

void WriteDemoFile(const std::filesystem::path& path, const std::string& bytes, TDemoSummary& summary) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  summary.Bytes += bytes.size();
  ++summary.Files;
}

}  // namespace

// Each chat's messages are split into files of at most PerFile. The chat source decides the file
// layout, and Slack collects everything into one ZIP written after all chats. The user is always
// id "42".
TDemoSummary WriteDemoChatSource(TDemoChatSource kind, const std::string& folder, const TDemoOptions& options) {
  constexpr uint64_t PerFile = 10000;
  const std::filesystem::path root(folder);
  TChatGenerator generator(options.Seed);
  TDemoSummary summary;
  std::vector<std::pair<std::string, std::string>> slackFiles = {{"channels.json", "[]"}, {"groups.json", "[]"}};
  std::string slackDms = "[", slackUsers = R"([{"id": "42", "name": "alex", "real_name": ")" + std::string(DemoUserName) + "\"}";
  // Caps a chat at 100,000 messages, with at least one.
  const uint64_t perChat = std::max<uint64_t>(1, std::min<uint64_t>(options.Messages / 3, 100000));
  for (uint64_t written = 0, chatIndex = 0; written < options.Messages; ++chatIndex) {
    const std::string contact = Contacts[chatIndex % std::size(Contacts)] + std::string(chatIndex < std::size(Contacts) ? "" : " " + std::to_string(chatIndex));
    const std::string contactId = std::to_string(100 + chatIndex);
    const std::string chatId = std::to_string(9000 + chatIndex);
    uint64_t inChat = 0;
    // The number of files this chat will fill, rounding up. 25,000 messages in the chat with
    // PerFile 10,000 gives 3.
    const uint64_t parts = (std::min(perChat, options.Messages - written) + PerFile - 1) / PerFile;
    for (uint64_t part = 1; inChat < perChat && written < options.Messages; ++part) {
      std::vector<TSourceExportMessage> messages;
      for (; messages.size() < PerFile && inChat < perChat && written < options.Messages; ++inChat, ++written) {
        const bool own = generator.Chance(50);
        // Ids are chatId-counter. Timestamps start at 1600000000 and step by 600 seconds per
        // message, so every chat runs forward at the same pace. 10% of texts gain an emoji code, a
        // mention and a link.
        TSourceExportMessage message{chatId + "-" + std::to_string(inChat), own ? "42" : contactId,
                                     own ? std::string(DemoUserName) : contact, generator.Sentence(),
                                     1600000000 + static_cast<int64_t>(inChat) * 600};
        if (generator.Chance(10)) message.Text += " :smile: <@" + contactId + "> https://example.org/" + std::to_string(inChat);
        summary.OwnMessages += own;
        messages.push_back(std::move(message));
      }
      const std::string file = std::to_string(part);
      switch (kind) {
        case TDemoChatSource::Discord: {
          const TDiscordExport exported{"Direct Messages", chatId, "DirectTextChat", contact, std::move(messages)};
          WriteDemoFile(root / ("Direct Messages - " + contact + " [" + chatId + "] part " + file + ".json"), WriteDiscordExport(exported), summary);
          break;
        }
        case TDemoChatSource::Messenger:
        case TDemoChatSource::Instagram: {
          const std::string activity = kind == TDemoChatSource::Messenger ? "your_facebook_activity" : "your_instagram_activity";
          // Parts are generated oldest first, so each part is reversed to newest first. The file
          // number counts down: with 3 parts, the first part becomes message_3 and the newest,
          // part 3, becomes message_1.
          std::reverse(messages.begin(), messages.end());
          const TMessengerThreadFile thread{contact, {contact, std::string(DemoUserName)}, std::move(messages)};
          // The newest messages come in a thread's first file.
          WriteDemoFile(root / activity / "messages/inbox" / ("thread_" + chatId) / ("message_" + std::to_string(parts - part + 1) + ".json"),
                        WriteMessengerThreadFile(thread), summary);
          break;
        }
        case TDemoChatSource::Signal:
          // Other senders' ids are replaced by their names; WriteSignalChatData later prints "Me"
          // for id "42".
          for (TSourceExportMessage& message : messages) message.SenderId = message.SenderId == "42" ? "42" : message.SenderName;
          WriteDemoFile(root / (contact + " " + chatId + " part " + file) / "data.json", WriteSignalChatData(messages), summary);
          break;
        case TDemoChatSource::Slack: {
          rapidjson::StringBuffer buffer;
          TJsonWriter json(buffer);
          json.StartArray();
          for (const TSourceExportMessage& message : messages) {
            json.StartObject();
            json.Key("type");
            WriteString(json, "message");
            json.Key("user");
            WriteString(json, message.SenderId);
            json.Key("text");
            WriteString(json, message.Text);
            json.Key("ts");
            WriteString(json, std::to_string(message.UnixSeconds) + ".000100");
            json.EndObject();
          }
          json.EndArray();
          char day[16];
          // The day file's name is invented from the part number, not from the messages'
          // timestamps. Part 1 gives month 1 day 2, part 27 gives month 1 day 28, and part 28
          // gives month 2 day 1, so names stay distinct up to part 336.
          std::snprintf(day, sizeof day, "2020-%02d-%02d", static_cast<int>(part / 28 % 12 + 1), static_cast<int>(part % 28 + 1));
          slackFiles.emplace_back("D" + chatId + "/" + day + ".json", buffer.GetString());
          break;
        }
      }
    }
    // The DM list and user list are built for every source but used only for Slack; the first chat
    // gets no leading comma.
    slackDms += (chatIndex ? ", " : "") + std::string(R"({"id": "D)") + chatId + R"(", "members": ["42", ")" + contactId + "\"]}";
    slackUsers += R"(, {"id": ")" + contactId + R"(", "name": "u)" + contactId + R"(", "real_name": ")" + contact + "\"}";
  }
  if (kind == TDemoChatSource::Slack) {
    slackFiles.emplace_back("dms.json", slackDms + "]");
    slackFiles.emplace_back("users.json", slackUsers + "]");
    // The ZIP is the only file the Slack source writes, so Files and Bytes restart from zero
    // before it is counted and only OwnMessages is kept.
    summary = {0, 0, summary.OwnMessages};
    WriteDemoFile(root / "Workspace Slack export.zip", WriteZip(slackFiles), summary);
  }
  return summary;
}

}  // namespace lexovar
