// What every chat export reader hands on, whatever its format: chats, and in each the messages
// with their sender, time, identity and text. Whose messages count, what an earlier import counted
// and which account a chat fills are decided by the import's shared code, never by a reader.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "plugin/chat_sources/byte_source.h"
#include "plugin/store/counted_ledger.h"

namespace lexovar {

struct TSourceChat {
  std::string Id;    // the same in every export of the chat (UTF-8)
  std::string Name;  // as the chat is shown: the other person, or the group's name
  // Nothing: told from the senders, one other person making a chat with them and more a group.
  std::optional<bool> Conference;
  // Who is in the chat (id, name), where the export lists it: then they, not the senders, tell
  // the chat, and the chat is told whole at its start.
  std::vector<std::pair<std::string, std::string>> Members;
  // The user's own sender id where the export says whose it is (an account's whole export).
  std::string OwnSenderId;
  // A name that is not its one other member's makes the chat a group: the phone named it (a chat
  // with one person is named after them).
  bool NameTellsGroup = false;
  // What the reader learnt of the chat in a first reading and needs back for the next (the order
  // of a date's numbers), handed back through IChatSourceSink::FirstReadingOf.
  std::string ReadingNotes;
  // Told at its end: messages read with U+FFFD for bytes that were not UTF-8, and messages longer
  // than a message can be, cut.
  uint64_t MessagesNotUtf8 = 0;
  uint64_t MessagesCut = 0;
};

struct TSourceMessage {
  std::string_view SenderId;    // the sender's lasting id; their name where the format has none
  std::string_view SenderName;  // as shown
  std::optional<TLocalStamp> Written;  // local date and time, when the export gives it
  uint64_t Identity = 0;               // a digest of what tells the message from the chat's others
  // Where it stands in the chat's order: its number, or its time in the chat's own clock, as older
  // ledgers kept the last one counted.
  int64_t Order = 0;
  std::string_view Text;               // UTF-8, the sender's words only (mentions, links ... left out)
  // The text already in UTF-16 where the reader decodes it (a buffer the counting may change), in
  // place of Text.
  std::u16string* WideText = nullptr;
  bool Counts = true;  // false: a notice, a bot's or someone else's forwarded words: never counted
  // The sender's message with someone else's words: one of theirs in the list of senders, never
  // counted.
  bool Forwarded = false;
};

class IChatSourceSink {
 public:
  virtual void ChatStarted(const TSourceChat& chat) = 0;
  virtual void MessageRead(const TSourceMessage& message) = 0;
  // The chat as the whole of its file told it (a name that comes after the messages).
  virtual void ChatFinished(const TSourceChat& chat) = 0;
  // After every message, with the position in the file on disk; false stops the reading.
  virtual bool Progress(uint64_t position) = 0;
  // False: the sink counts no words (a pass that only learns chats and senders), so the reader
  // may hand on texts as the export has them, markup and all, and messages undated.
  virtual bool CountsWords() const { return true; }
  // True: the sink needs none of the messages of the chat just started (it told itself whole); a
  // reader that can pass over them without reading them does, and finishes the chat.
  virtual bool SkipsMessagesOf(const TSourceChat&) const { return false; }
  // For a reader that must read a file whole before it can hand its messages on: the chat as its
  // first reading told it to this sink (nothing when there was none).
  virtual const TSourceChat* FirstReadingOf(std::string_view) const { return nullptr; }
  // The senders (by name) whose messages the sink needs whole, where it knows them: a reader that
  // can leave the others' texts unread does. A first reading still tallies the others' messages;
  // the counting needs nothing of them.
  virtual std::span<const std::u16string> FollowedSenders() const { return {}; }
  // Whether the sink needs the text, time and identity of a message of this sender: a reader may
  // hand the others' messages on with the sender and whether they count alone.
  virtual bool NeedsWholeMessagesOf(std::string_view /*senderId*/, std::string_view /*senderName*/) const { return true; }

 protected:
  ~IChatSourceSink() = default;
};

// The local time of a moment given in seconds since 1970 (UTC).
std::optional<TLocalStamp> LocalStampOfUnixTime(std::time_t seconds);
// "2020-12-31T23:59:59", with ".fff" and "Z" or "+hh:mm" optional; a time without an offset is
// taken as local time already. Nothing for another text.
std::optional<TLocalStamp> LocalStampOfIsoTime(std::string_view text);
// A digest of the parts that identify a message.
uint64_t MessageIdentity(std::initializer_list<std::string_view> parts);

}  // namespace lexovar
