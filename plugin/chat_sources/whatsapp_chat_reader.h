// The reader of a WhatsApp chat export (the text of one chat, UTF-8 with or without a mark).
// Each message opens a line with its date and time, in the shapes phones write:
//   31/12/2020, 23:59 - Name: text      12/31/20, 11:59 PM - Name: text
//   31.12.20, 23:59 - Name: text        [31.12.20, 23:59:59] Name: text
// A line without that opening continues the message before it; an opened line without "Name: "
// is a notice of the chat, and so is an iPhone's line whose text the phone marked with U+200E
// (its notices stand in a sender's place), unless it is a placeholder. Also "2020-12-31 23:59 - ", "31/12/2020 à 23:59 - ", "p. m." clocks
// and dotted times ("12/03/24 14.05 - ").
// Media placeholders, deleted messages and the marker of an edited message (in English, Russian,
// German, Spanish, Portuguese, French, Italian, Turkish, Indonesian and Dutch) are not the
// sender's words.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/chat_sources/byte_source.h"
#include "plugin/chat_sources/chat_source.h"
#include "plugin/store/counted_ledger.h"

namespace lexovar {

// What one pass over a chat finds before it is counted.
struct TWhatsAppSurvey {
  std::vector<std::pair<std::u16string, uint64_t>> Senders;  // name, messages; most first
  bool DayFirst = true;                                      // "31/12" rather than "12/31"
  uint64_t Messages = 0;
  // Notices that only a group has ("created group", "added you", "changed the group name").
  bool GroupNotices = false;
  // Whether a text the phone marked with U+200E is its notice (see ReadWhatsAppChat): false for a
  // file in which marked lines outnumber the others, which are then all messages.
  bool PhoneMarksNotices = true;
  // The name the group was created with, or had before its first rename the chat shows.
  std::u16string EarliestGroupName;
  bool Finished = true;  // false when the reading was cancelled
  // The identities of the followed senders' messages (TWhatsAppMessage::Identity), each sender's
  // in the file's order, when IdentitiesKept.
  std::vector<std::vector<uint64_t>> Identities;
  bool IdentitiesKept = false;
};

struct TWhatsAppMessage {
  std::u16string_view Sender;  // without direction marks
  // The lines joined by CR LF, without placeholders and marks: the reader's buffer, which the
  // sink may change (the counting cleans it in place).
  std::u16string& Text;
  int64_t Time = 0;  // seconds from year 0 in the chat's own clock: only for order
  // Who the message is, whatever order the file's dates are taken in and whichever phone wrote
  // it: a digest of its minute and its words (of its minute alone for a placeholder).
  uint64_t Identity = 0;
  bool HasWords = true;  // false: a placeholder (media, a deleted message), which has no words
  std::optional<TLocalStamp> Written;  // the line's date and time in the file's date order
};

class IWhatsAppChatSink {
 public:
  // A message of its sender, placeholders included (notices never arrive).
  virtual void MessageRead(const TWhatsAppMessage& message) = 0;
  // Called after every message with the source's position; false stops the reading (cancelled).
  virtual bool Progress(uint64_t position) = 0;

 protected:
  ~IWhatsAppChatSink() = default;
};

struct TWhatsAppReadResult {
  bool Finished = true;           // false when the sink cancelled
  uint64_t NotUtf8Messages = 0;   // read with U+FFFD in place of the ill-formed bytes
  uint64_t CutMessages = 0;       // longer than MaxWhatsAppMessageUnits: cut there
};

// More senders than a chat can have (a group holds at most about a thousand members at a time):
// such a file is not taken for a chat, so that its names cannot fill memory or the list to
// choose from.
inline constexpr size_t MaxWhatsAppSenders = 100000;

// Reads the whole source once for its senders and its date order; `keepGoing` (may be empty) is
// asked before every line, and false stops the reading. The messages of the `followed` senders
// (as TWhatsAppMessage::Sender names them) are known by their identities too, so that a chat
// counted before needs no pass of its own to find them again: at most `maxIdentities` are kept,
// and none when there would be more.
// Throws EDamagedExport when no line opens a message (not a chat export), more than
// MaxWhatsAppSenders names send, or the source fails.
TWhatsAppSurvey SurveyWhatsAppChat(IByteSource& source, const std::function<bool()>& keepGoing = {},
                                   std::span<const std::u16string> followed = {}, size_t maxIdentities = 0);
// A message longer than this (UTF-16 units) is not one that a phone writes (WhatsApp takes 65,536
// characters at most): it is handed on cut at a word's end before this length, and the text after
// an opening line that never ends is not held in memory.
inline constexpr size_t MaxWhatsAppMessageUnits = 1 << 22;

// Hands on every message (only those of the `followed` senders, when given); the sink sees the
// messages before a failure of the source, which then throws EDamagedExport. `dayFirst` and
// `phoneMarksNotices` are the survey's.
TWhatsAppReadResult ReadWhatsAppChat(IByteSource& source, bool dayFirst, IWhatsAppChatSink& sink, bool phoneMarksNotices = true,
                                     std::span<const std::u16string> followed = {});

// True when the line (UTF-8, without its end) opens a message or a notice: what tells a chat
// export from other text.
bool OpensWhatsAppMessage(std::string_view line);

struct TWhatsAppChatName {
  std::u16string Name;
  bool Named = false;  // taken from a name the phone gave the export, not the user's own file name
};

// The chat's name from an export's path ("WhatsApp Chat with Anna.txt", "Chat de WhatsApp con
// Anna.zip", "WhatsApp Chat - Anna/_chat.txt", in the languages of the placeholders); the name
// without its extension otherwise.
TWhatsAppChatName WhatsAppChatName(std::string_view path);

// Reads one chat (a text, or a ZIP holding one) for the import's counting. Its first reading
// (SurveyWhatsAppChat) tells the chat, with its senders as members, whether its notices are a
// group's and the name it was created with, and hands on each sender's messages: the followed
// senders' by identity (read once more when they were too many to keep), the others' untold. A
// reading after it hands every message on, dated and in order.
bool ReadWhatsAppChatFile(const std::string& path, IChatSourceSink& sink);

}  // namespace lexovar
