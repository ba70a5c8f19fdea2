// Writers of the chat exports that the import reads: Telegram Desktop's JSON (whole account or one
// chat) and WhatsApp's chat text in every line shape phones write, alone or in a ZIP. Tests,
// fuzz corpora, benchmarks and the demo make their exports with it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/history_writer/history_writer.h"

namespace lexovar {

struct TTelegramTextPart {
  std::string Type = "plain";  // "plain" parts are bare strings in an array, others objects
  std::string Text;
};

struct TTelegramExportMessage {
  int64_t Id = 0;
  bool Service = false;
  std::string From;    // the sender's name
  std::string FromId;  // "user123"
  std::vector<TTelegramTextPart> Text;  // one plain part is written as a string
  bool TextAsArray = false;             // an array even for one plain part
  std::string ForwardedFrom;            // empty: not forwarded
};

struct TTelegramExportChat {
  std::string Name;
  std::string Type = "personal_chat";
  int64_t Id = 0;
  std::vector<TTelegramExportMessage> Messages;
};

struct TTelegramExport {
  bool WholeAccount = true;  // result.json; otherwise the root is the only chat
  int64_t UserId = 0;        // personal_information.user_id of a whole-account export
  std::vector<TTelegramExportChat> Chats;
};

std::string WriteTelegramExport(const TTelegramExport& exported);

enum class TWhatsAppStyle {
  DaySlashed,        // 31/12/2020, 23:59 - Name: text
  MonthSlashed12h,   // 12/31/20, 11:59 PM - Name: text (narrow no-break space before PM)
  DayDotted,         // 31.12.20, 23:59 - Name: text
  Bracketed,         // [31.12.20, 23:59:59] Name: text
};

struct TWhatsAppLine {
  int Year = 2020, Month = 1, Day = 1, Hour = 0, Minute = 0, Second = 0;
  std::string Sender;  // empty: a notice of the chat
  std::string Text;    // "\n" starts a continuation line
  bool ByPhone = false;  // the phone's text in the sender's place: a placeholder, or a notice with a sender
};

struct TWhatsAppChat {
  TWhatsAppStyle Style = TWhatsAppStyle::DaySlashed;
  bool ByteOrderMark = false;
  // Left-to-right marks as iPhones write them: before a notice's line and before the phone's text
  // in a sender's place (that line too), never before a sender's own words.
  bool DirectionMarks = false;
  std::vector<TWhatsAppLine> Lines;
};

std::string WriteWhatsAppChat(const TWhatsAppChat& chat);
// A ZIP archive (deflated) holding the named files.
std::string WriteZip(const std::vector<std::pair<std::string, std::string>>& files);

// A whole-account result.json of generated chats (personal chats and groups, text arrays,
// forwarded and service messages), written as it is generated; Messages counts all messages.
TDemoSummary WriteDemoTelegramExport(const std::string& path, const TDemoOptions& options);
// A folder of generated WhatsApp chats in every line shape, one of them zipped.
TDemoSummary WriteDemoWhatsAppFolder(const std::string& folder, const TDemoOptions& options);

// One message of the exports of the other formats below.
struct TSourceExportMessage {
  std::string Id;
  std::string SenderId;
  std::string SenderName;
  std::string Text;
  int64_t UnixSeconds = 1600000000;
  std::string Type = "Default";  // Discord's; "Generic" stands for it in Messenger
};

// DiscordChatExporter's JSON of one channel ("DirectTextChat", "GuildTextChat", ...).
struct TDiscordExport {
  std::string GuildName = "Direct Messages";
  std::string ChannelId = "500";
  std::string ChannelType = "DirectTextChat";
  std::string ChannelName;
  std::vector<TSourceExportMessage> Messages;  // oldest first
};
std::string WriteDiscordExport(const TDiscordExport& exported);

// One file of a Facebook Messenger or Instagram thread ("Download your information", JSON), its
// texts written as that export writes them: each UTF-8 byte a \u00XX escape.
struct TMessengerThreadFile {
  std::string Title;
  std::vector<std::string> Participants;
  std::vector<TSourceExportMessage> Messages;  // newest first; Id unused, SenderName and Text used
};
std::string WriteMessengerThreadFile(const TMessengerThreadFile& thread);

// signal-export's data.json of one chat: JSON Lines, the user's messages from "Me".
std::string WriteSignalChatData(const std::vector<TSourceExportMessage>& messages);

// A Slack workspace export (ZIP) with the users of the messages and one direct message "D500"
// holding them, a daily file per message's day (UTC), the archive's entries newest day first.
std::string WriteSlackExport(const std::vector<TSourceExportMessage>& messages);

// Generated exports of the other formats, each chat's messages in files of at most 10,000 (a
// Messenger thread's parts), the user's id "42" and name DemoUserName.
enum class TDemoChatSource { Discord, Messenger, Instagram, Signal, Slack };
// A folder holding the export (Messenger and Instagram below their download's folders, Slack as
// one ZIP archive).
TDemoSummary WriteDemoChatSource(TDemoChatSource kind, const std::string& folder, const TDemoOptions& options);

// The name the generated exports give the user.
inline constexpr std::string_view DemoUserName = "Alex Demo";

}  // namespace lexovar
