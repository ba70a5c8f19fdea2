// The counting of a message that the user sent: message 17 (chat) or 44 (conference).
#include "plugin/engine/message_intake.h"

#include <array>
#include <string>
#include <string_view>

#include "plugin/common/error_log.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/counted_ledger.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

// The host's texts are zero-terminated; a missing one reads as empty.
std::u16string_view HostText(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }
std::u16string_view HostText(intptr_t address) { return HostText(reinterpret_cast<const char16_t*>(address)); }

// The protocol, key and word table of a chat account. A user writes to a few partners in turn,
// so the last few accounts' are kept; a protocol that the table lacks is looked up (and logged)
// for every message. The word table is found again once the store has let its accounts go.
struct TChatAccount {
  std::u16string ProtoName, AccountId, AccountName;
  uint8_t Protocol = 0;
  std::u16string Key;
  WordTable* Words = nullptr;
  uint64_t Generation = 0;

  WordTable& WordsOf() {
    if (Words == nullptr || Generation != StoreGeneration()) {
      Words = &EnsureAccount(Protocol, Key);
      Generation = StoreGeneration();
    }
    return *Words;
  }

  bool Is(std::u16string_view protoName, std::u16string_view accountId, std::u16string_view accountName) const {
    return Protocol != 0 && ProtoName == protoName && AccountId == accountId && AccountName == accountName;
  }
};

// `chat` is null for a conference, whose table is looked up for each message.
size_t CleanAndCount(const TSentText& sent, uint8_t protocol, std::u16string_view strippedKey, TChatAccount* chat,
                     TTextCleaner& cleaner, const TSettings& settings, const TPatternList* patterns) {
  // One buffer for every message: its room stays, so a message costs no allocation; the room
  // of a rare huge one is not kept.
  constexpr size_t MostKeptRoom = 64 * 1024;
  static std::u16string text;
  if (text.capacity() > MostKeptRoom) std::u16string().swap(text);
  text.assign(sent.Text);
  // The appended space is what ends a link at the end of the message.
  text.push_back(u' ');
  cleaner.CleanText(text, settings, patterns);
  const size_t counted = chat != nullptr ? CountWords(text, protocol, strippedKey, chat->WordsOf(), settings, sent.Sent)
                                          : CountWords(text, protocol, strippedKey, settings, sent.Sent);
  // An import of a text history then leaves this account's messages from now on to live counting.
  CountedLedger().NoteLiveCounting(protocol, strippedKey);
  return counted;
}

TChatAccount& ChatAccount(std::u16string_view protoName, std::u16string_view accountId, std::u16string_view accountName) {
  static std::array<TChatAccount, 4> recent;
  static size_t oldest = 0;
  for (TChatAccount& account : recent) {
    if (account.Is(protoName, accountId, accountName)) return account;
  }
  TChatAccount& last = recent[oldest];
  oldest = (oldest + 1) % recent.size();
  last.ProtoName = protoName;
  last.AccountId = accountId;
  last.AccountName = accountName;
  last.Protocol = ProtocolNumber(protoName);
  last.Key = StripFileNameChars(ChatAccountKey(accountId, accountName));
  last.Words = nullptr;
  return last;
}

}  // namespace

size_t CountSentText(const TSentText& sent, TTextCleaner& cleaner, const TSettings& settings,
                     const TPatternList* patterns) {
  if (sent.Conference)
    return CleanAndCount(sent, ConferenceProtocol, StripFileNameChars(sent.AccountName), nullptr, cleaner, settings,
                         patterns);
  TChatAccount& account = ChatAccount(sent.ProtoName, sent.AccountId, sent.AccountName);
  if (account.Protocol == 0) return 0;
  return CleanAndCount(sent, account.Protocol, account.Key, &account, cleaner, settings, patterns);
}

void CountMessage(const THostMessage& message, TTextCleaner& cleaner, const TSettings& settings,
                  const TPatternList* patterns) {
  if (message.Id == HostMessageId::ConferenceMessageSent) {
    CountSentText({.Conference = true, .AccountName = HostText(message.Arg1), .Text = HostText(message.Arg3)}, cleaner,
                  settings, patterns);
    return;
  }
  if (message.Id != HostMessageId::ChatMessageSent) return;
  const auto* chat = reinterpret_cast<const TChatMessageInfo*>(message.Arg1);
  if (chat == nullptr) throw EPluginError("Message 17 arrived without its message record");
  CountSentText({.ProtoName = HostText(chat->ProtoName),
                 .AccountId = HostText(chat->AccountId),
                 .AccountName = HostText(chat->AccountName),
                 .Text = HostText(chat->MessageText)},
                cleaner, settings, patterns);
}

}  // namespace lexovar
