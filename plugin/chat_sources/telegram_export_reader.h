// The reader of a Telegram Desktop JSON export, streamed through RapidJSON's SAX reader so that
// memory stays flat whatever the size of the file. Two shapes: the whole-account export
// ("personal_information", then "chats": {"list": [chat...]}, and "left_chats" alike) and the
// one-chat export (the root object is the chat). A chat has "name", "type", "id" and
// "messages"; a message "id", "type", "from", "from_id", "text" (a string, or an array of strings
// and objects with a "text") and, when forwarded, "forwarded_from".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "plugin/chat_sources/byte_source.h"
#include "plugin/chat_sources/chat_source.h"
#include "plugin/store/counted_ledger.h"

namespace lexovar {

struct TTelegramChat {
  std::string Name;  // UTF-8 as the file holds it
  std::string Type;  // "personal_chat", "private_group", ...
  int64_t Id = 0;
};

struct TTelegramMessage {
  int64_t Id = 0;
  bool Service = false;    // "type": "service" (joins, calls, pins ...)
  bool Forwarded = false;  // someone else's words
  std::string_view From;    // the sender's name
  std::string_view FromId;  // "user123" (older exports' numbers read so too), or empty when none
  std::string_view Text;    // the parts of the text joined, UTF-8 as the file holds it
  std::optional<TLocalStamp> Written;  // "date", the local time the export writes
};

class ITelegramExportSink {
 public:
  // The account's owner, "user" + personal_information.user_id, when the export holds it.
  virtual void OwnerFound(std::string_view fromId) = 0;
  virtual void ChatStarted(const TTelegramChat& chat) = 0;
  virtual void MessageRead(const TTelegramMessage& message) = 0;
  virtual void ChatFinished() = 0;
  // Called after every message with the source's position; false stops the reading (cancelled).
  virtual bool Progress(uint64_t position) = 0;

 protected:
  ~ITelegramExportSink() = default;
};

// Reads the export; false when the sink cancelled. Throws EDamagedExport, naming the byte where
// the JSON breaks off, for a file that is not JSON or is cut short (everything before has been
// handed on), for JSON that holds neither a chat nor an account's information, and for an id
// that is not a whole number of at most 64 bits.
bool ReadTelegramExport(IByteSource& source, ITelegramExportSink& sink);

// Reads an export file for the import's counting: a chat without a name is the user's Saved
// Messages or a deleted account; groups and channels are conferences; a sender is known by their
// id (by their name where an older export writes none), a message by its number; an account's
// export says whose it is. Throws as ReadTelegramExport does.
bool ReadTelegramExportFile(const std::string& path, IChatSourceSink& sink);

// True when a chat of this type is a group or a channel (a conference) rather than a chat with
// one person.
bool IsTelegramGroup(std::string_view chatType);

}  // namespace lexovar
