// Which of the messages libpurple writes into a conversation are ones the user sent from here,
// each counted once. libpurple's own signals do not say it on their own:
// - `sent-im-msg` and `sent-chat-msg` fire even when the protocol refused the message;
// - an XMPP room sends the user's message back, written as sent; IRC writes it locally instead;
//   a protocol may do both, or write a direct message only when the server confirms it;
// - messages the user sent from another device come back written as sent too, with
//   PURPLE_MESSAGE_REMOTE_SEND or (XMPP carbons, a room joined twice under one nick) without it;
// - auto-replies, errors, history replays (DELAYED) are written with the sent flag as well.
// So a message counts when it is written during the send that the user started here (libpurple
// writes the local copy synchronously inside the send), or later as the echo of such a send that
// was not written during it (matched by its plain text, each send once). Anything else written as
// sent came from elsewhere: counted only when the user asks for other devices' messages.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lexovar::purple {

class TOwnMessageRule {
 public:
  // Sends whose echo is still awaited, per conversation; older ones are given up (a refused
  // send never comes back).
  static constexpr std::size_t MaxAwaitedEchoes = 16;

  explicit TOwnMessageRule(bool countOtherDevices = false) : FCountOtherDevices(countOtherDevices) {}
  void CountOtherDevices(bool count) { FCountOtherDevices = count; }

  // `sending-im-msg`, `sending-chat-msg`: the user sends in `conversation`.
  void SendStarted(const void* conversation);
  // `sent-im-msg`, `sent-chat-msg` with the plain text that went out: a send written during it is
  // done; one that was not may still come back as an echo.
  void SendFinished(const void* conversation, std::string_view plainText);
  // The send ended without `sent-*-msg` (another plug-in emptied the message): nothing to await.
  void SendAbandoned(const void* conversation);
  // `wrote-im-msg`, `wrote-chat-msg`: whether to count the message written with these libpurple
  // message flags and this plain text.
  bool ShouldCount(const void* conversation, int flags, std::string_view plainText);
  // `deleting-conversation`.
  void Forget(const void* conversation);

 private:
  struct TConversationState {
    bool Sending = false;
    bool WrittenDuringSend = false;
    std::deque<std::string> AwaitedEchoes;
  };

  bool FCountOtherDevices;
  std::unordered_map<const void*, TConversationState> FStates;
};

// The text as the rule compares it: runs of white space as one space, none at either end.
std::string ComparableText(std::string_view plainText);

}  // namespace lexovar::purple
