// Which written messages are the user's own sends from here.
#include "messengers/purple/own_message_rule.h"

#include <algorithm>

#include <conversation.h>

namespace lexovar::purple {

namespace {

// Written with the sent flag, yet no message the user typed: never counted, whoever sent them.
constexpr int NotTypedFlags = PURPLE_MESSAGE_ERROR | PURPLE_MESSAGE_AUTO_RESP | PURPLE_MESSAGE_SYSTEM |
                              PURPLE_MESSAGE_NOTIFY | PURPLE_MESSAGE_INVISIBLE;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string ComparableText(std::string_view plainText) {
  std::string text;
  text.reserve(plainText.size());
  bool space = false;
  for (char c : plainText) {
    if (IsSpace(c)) {
      space = !text.empty();
      continue;
    }
    if (space) text += ' ';
    space = false;
    text += c;
  }
  return text;
}

void TOwnMessageRule::SendStarted(const void* conversation) {
  TConversationState& state = FStates[conversation];
  state.Sending = true;
  state.WrittenDuringSend = false;
}

void TOwnMessageRule::SendFinished(const void* conversation, std::string_view plainText) {
  auto found = FStates.find(conversation);
  if (found == FStates.end() || !found->second.Sending) return;
  TConversationState& state = found->second;
  state.Sending = false;
  if (state.WrittenDuringSend) return;
  state.AwaitedEchoes.push_back(ComparableText(plainText));
  if (state.AwaitedEchoes.size() > MaxAwaitedEchoes) state.AwaitedEchoes.pop_front();
}

void TOwnMessageRule::SendAbandoned(const void* conversation) {
  auto found = FStates.find(conversation);
  if (found != FStates.end()) found->second.Sending = false;
}

bool TOwnMessageRule::ShouldCount(const void* conversation, int flags, std::string_view plainText) {
  if ((flags & PURPLE_MESSAGE_SEND) == 0 || (flags & NotTypedFlags) != 0) return false;
  auto found = FStates.find(conversation);
  if (found != FStates.end()) {
    TConversationState& state = found->second;
    if (state.Sending && (flags & PURPLE_MESSAGE_DELAYED) == 0) {
      // The local copy; a second write inside the same send is no second message.
      if (state.WrittenDuringSend) return false;
      state.WrittenDuringSend = true;
      return true;
    }
    // An echo, live or replayed with the room's history after a reconnect, of a send not yet
    // written: counted now, and only once.
    auto echo = std::find(state.AwaitedEchoes.begin(), state.AwaitedEchoes.end(), ComparableText(plainText));
    if (echo != state.AwaitedEchoes.end()) {
      state.AwaitedEchoes.erase(echo);
      return true;
    }
  }
  // History replays are old messages, counted when they were sent.
  if ((flags & PURPLE_MESSAGE_DELAYED) != 0) return false;
  return FCountOtherDevices;
}

void TOwnMessageRule::Forget(const void* conversation) { FStates.erase(conversation); }

}  // namespace lexovar::purple
