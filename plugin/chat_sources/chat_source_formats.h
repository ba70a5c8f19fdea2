// The chat export formats, one row each: how its files are found and told from their content,
// what names it in the ledger, and its reader. Adding a format is a reader file and a row here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "plugin/chat_sources/chat_source.h"

namespace lexovar {

// The import sources: the two kinds of the old messenger's histories, then the chat exports.
inline constexpr uint8_t HistoryFilesSource = 0;
inline constexpr uint8_t TextHistoriesSource = 1;
inline constexpr uint8_t TelegramSource = 2;
inline constexpr uint8_t WhatsAppSource = 3;
inline constexpr uint8_t DiscordSource = 4;
inline constexpr uint8_t FacebookMessengerSource = 5;
inline constexpr uint8_t InstagramSource = 6;
inline constexpr uint8_t SignalSource = 7;
inline constexpr uint8_t SlackSource = 8;
inline constexpr uint8_t LastImportSource = SlackSource;

// The first bytes of a file, enough to tell its kind.
struct TFileOpening {
  const std::string& Path;
  std::string_view Bytes;
};

struct TChatSourceFormat {
  uint8_t Source;
  std::string_view Name;  // in ledger keys ("discord 123 :: 456") and the remembered user ("me discord")
  uint8_t Protocol;       // of a chat with one person; groups are conferences
  // File names that the format's files have, in the folder given and in the folders below it
  // (up to Depth levels down).
  std::span<const std::string_view> Masks;
  std::span<const std::string_view> MasksBelow;
  int Depth;
  bool (*Recognises)(const TFileOpening& file);
  // Reads one listed file (a thread's first part, a chat's folder file, an archive): false when
  // the sink stopped it; EDamagedExport for a file that breaks off or is not the format.
  bool (*Read)(const std::string& path, IChatSourceSink& sink);
  // The user's own sender id where the export says it ("Me"); empty: the user is chosen.
  std::string_view OwnSenderId = {};
  // The reader tells each chat whole when it starts (a name, whether a group): a file with nothing
  // counted before is then read once.
  bool ChatsToldAtStart = false;
  // Names tried in the folder given alone when Masks and MasksBelow find no file ("*.json" where
  // no result.json is).
  std::span<const std::string_view> MasksIfNone = {};
  // The listed files are the format's by their names: each is read, and one that is not the
  // format says why (else a folder's other files are left out by their content).
  bool KnownByName = false;
  // Each message's Identity is its number, rising through the chat: what was counted of a sender
  // is kept as the last number read, found without a first reading.
  bool MessagesNumbered = false;
  // The word in the ledger key that remembers which chat took a group's name first.
  std::string_view ConferenceWord = "conference";
  // A user chosen by name is taken only when one sender of the file bears it: a check of who the
  // user is then reads the file whole (two senders of one name are asked about again).
  bool NameMustBeOneSender = false;
  // The export has no ids of its chats: a chat is known by the account it fills (the other
  // person, the group's name) in the ledger too.
  bool ChatsKnownByAccount = false;
};

// In the order in which a file is tried: the formats with marks of their own before those that
// take any JSON object or any line with a date.
std::span<const TChatSourceFormat> ChatSourceFormats();
const TChatSourceFormat* ChatSourceFormatOf(uint8_t source);
// The format whose content the file has, by the first of its bytes.
const TChatSourceFormat* RecognisedChatSource(const std::string& path);
// The first bytes of a file (empty when it cannot be read).
std::string FileOpening(const std::string& path, size_t size);
bool IsZipFile(const std::string& path);

}  // namespace lexovar
