// The chat export formats, one row each.
#include "plugin/chat_sources/chat_source_formats.h"

#include <algorithm>
#include <array>
#include <fstream>

#include "platform/files.h"
#include "plugin/chat_sources/discord_export_reader.h"
#include "plugin/chat_sources/messenger_thread_reader.h"
#include "plugin/chat_sources/signal_chat_reader.h"
#include "plugin/chat_sources/slack_export_reader.h"
#include "plugin/chat_sources/telegram_export_reader.h"
#include "plugin/chat_sources/whatsapp_chat_reader.h"
#include "plugin/chat_sources/zip_entries.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

// The opening read from every file that is to be recognised; the WhatsApp line test sees only the
// lines within these bytes.
constexpr size_t OpeningBytes = 4096;
// The four bytes a ZIP archive starts with; the length is given so the view holds exactly those
// bytes.
constexpr std::string_view ZipSignature("PK\x03\x04", 4);

// Passes a UTF-8 byte order mark and leading whitespace; an empty or all-blank opening is no JSON
// object.
bool OpensJsonObject(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const size_t first = bytes.find_first_not_of(" \t\r\n");
  return first != std::string_view::npos && bytes[first] == '{';
}

// Tries each LF-separated line in turn, the last one too, even when the opening cut it short; the
// first matching line decides.
bool HasWhatsAppLine(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    if (OpensWhatsAppMessage(bytes.substr(0, end))) return true;
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return false;
}

bool IsTelegramExport(const TFileOpening& file) { return OpensJsonObject(file.Bytes); }
// A ZIP of another export (Telegram's, Facebook's) holds no chat text: it is no WhatsApp chat. One
// too damaged to list its entries is taken for one, so that its reading reports the damage.
bool HoldsTextEntry(const std::string& path) {
  // At most 100000 entries are looked at, so a huge archive without a text entry among its first
  // ones counts as none. The name's last part is taken after its last '/', or the whole name when
  // it has none: "chat/_chat.txt" is matched as "_chat.txt".
  try {
    TZipEntries entries(path);
    for (int looked = 0; looked < 100000 && entries.Next(); ++looked) {
      if (MatchesMask(entries.Name().substr(entries.Name().rfind('/') + 1), "*.txt")) return true;
    }
    return false;
  } catch (const EDamagedExport&) {
    return true;
  }
}

// A ZIP is judged by its entries, any other file by its opening lines.
bool IsWhatsAppChat(const TFileOpening& file) {
  return file.Bytes.starts_with(ZipSignature) ? HoldsTextEntry(file.Path) : HasWhatsAppLine(file.Bytes);
}
bool IsDiscordExport(const TFileOpening& file) { return OpensJsonObject(file.Bytes) && OpensDiscordExport(file.Bytes); }

// Instagram's download is a Messenger thread too; its folders say whose it is
// ("instagram-name-2024-01-01-x/your_instagram_activity/messages/inbox/...").
bool IsInstagramPath(const std::string& path) {
  // Only ASCII letters are lowered, and "instagram" anywhere in the path counts, parent folders
  // included.
  std::string lowered(path);
  for (char& c : lowered) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lowered.find("instagram") != std::string::npos;
}
// This and the Instagram test share the content test and differ only in the path, so a thread file
// goes to exactly one of the two.
bool IsMessengerThread(const TFileOpening& file) {
  return OpensJsonObject(file.Bytes) && OpensMessengerThread(file.Bytes) && !IsInstagramPath(file.Path);
}
bool IsInstagramThread(const TFileOpening& file) {
  return OpensJsonObject(file.Bytes) && OpensMessengerThread(file.Bytes) && IsInstagramPath(file.Path);
}

// chat.md is read only where signal-export wrote no data.json beside it.
bool IsSignalChat(const TFileOpening& file) {
  // A chat.md beside a data.json is not recognised, so the chat is read from data.json alone.
  const bool markdownBesideData = file.Path.ends_with("chat.md") && FileExists(FolderOf(file.Path) + "data.json");
  return !markdownBesideData && OpensSignalChat(file.Bytes);
}

// Both the ZIP signature and the archive's own Slack test are needed.
bool IsSlackWorkspace(const TFileOpening& file) { return file.Bytes.starts_with(ZipSignature) && IsSlackExport(file.Path); }

// A whole-account export is named result.json; any other JSON file of the folder is tried too.
constexpr std::string_view TelegramMasks[] = {"result.json"};
constexpr std::string_view TelegramMasksIfNone[] = {"*.json"};
constexpr std::string_view WhatsAppMasks[] = {"*.txt", "*.zip"};
// Below the given folder only WhatsApp's own names are listed, so unrelated text files deeper down
// are left out.
constexpr std::string_view WhatsAppMasksBelow[] = {"_chat.txt", "*WhatsApp*.txt", "*WhatsApp*.zip"};
constexpr std::string_view JsonMasks[] = {"*.json"};
constexpr std::string_view ThreadMasks[] = {"message_1.json"};
constexpr std::string_view SignalMasks[] = {"data.json", "chat.md"};
constexpr std::string_view ZipMasks[] = {"*.zip"};

// Recognition takes the first row that matches, so Discord, Messenger, Instagram and Signal come
// before Telegram, which takes any JSON object. The later fields are positional and follow the
// struct's order.
const TChatSourceFormat Formats[] = {
    {DiscordSource, "discord", DiscordProtocol, JsonMasks, JsonMasks, 3, IsDiscordExport, ReadDiscordExportFile, {}, true},
    {FacebookMessengerSource, "messenger", FacebookMessengerProtocol, ThreadMasks, ThreadMasks, 6, IsMessengerThread,
     ReadMessengerThread},
    {InstagramSource, "instagram", InstagramProtocol, ThreadMasks, ThreadMasks, 6, IsInstagramThread, ReadMessengerThread},
    {SignalSource, "signal", SignalProtocol, SignalMasks, SignalMasks, 2, IsSignalChat, ReadSignalChat, SignalOwnSender},
    {SlackSource, "slack", SlackProtocol, ZipMasks, ZipMasks, 1, IsSlackWorkspace, ReadSlackExport},
    // Older imports kept a group's name under "telegram group NAME".
    {TelegramSource, "telegram", TelegramProtocol, TelegramMasks, TelegramMasks, 3, IsTelegramExport, ReadTelegramExportFile, {},
     true, TelegramMasksIfNone, true, true, "group", true},
    {WhatsAppSource, "whatsapp", WhatsAppProtocol, WhatsAppMasks, WhatsAppMasksBelow, 3, IsWhatsAppChat, ReadWhatsAppChatFile, {},
     false, {}, true, false, "conference", false, true},
};

}  // namespace

std::span<const TChatSourceFormat> ChatSourceFormats() { return Formats; }

// Linear search; nullptr for a source with no row, such as the two history sources.
const TChatSourceFormat* ChatSourceFormatOf(uint8_t source) {
  const auto found = std::find_if(std::begin(Formats), std::end(Formats), [source](const auto& format) { return format.Source == source; });
  return found == std::end(Formats) ? nullptr : &*found;
}

// A file that cannot be opened reads nothing, so gcount is 0 and the result is empty; a shorter
// file yields only its own bytes.
std::string FileOpening(const std::string& path, size_t size) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(size, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

// A file shorter than four bytes gives a shorter string, which never equals the signature.
bool IsZipFile(const std::string& path) { return FileOpening(path, ZipSignature.size()) == ZipSignature; }

// The opening is read once and shared by every row's test.
const TChatSourceFormat* RecognisedChatSource(const std::string& path) {
  const std::string bytes = FileOpening(path, OpeningBytes);
  const TFileOpening opening{path, bytes};
  for (const TChatSourceFormat& format : Formats) {
    if (format.Recognises(opening)) return &format;
  }
  return nullptr;
}

}  // namespace lexovar
