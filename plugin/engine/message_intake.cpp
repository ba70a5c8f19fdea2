#include "plugin/engine/message_intake.h"

#include <string>
#include <string_view>

#include "platform/ansi_codepage.h"
#include "plugin/common/error_log.h"
#include "plugin/engine/word_counting.h"
#include "plugin/store/protocols.h"

namespace lexovar {

namespace {

constexpr uint8_t ConferenceProtocol = 6;

// The host's texts are zero-terminated; a missing one reads as empty.
std::u16string_view HostText(const char16_t* text) { return text != nullptr ? std::u16string_view(text) : std::u16string_view(); }
std::u16string_view HostText(intptr_t address) { return HostText(reinterpret_cast<const char16_t*>(address)); }

void CleanAndCount(std::u16string text, uint8_t protocol, std::u16string_view key, TTextCleaner& cleaner,
                   const TSettings& settings, const TPatternList* patterns) {
  // The appended space is what ends a link at the end of the message.
  text.push_back(u' ');
  const std::u16string strippedKey = StripFileNameChars(key);
  cleaner.CleanText(text, settings, patterns);
  CountWords(text, protocol, strippedKey, settings);
}

}  // namespace

void CountMessage(const THostMessage& message, TTextCleaner& cleaner, const TSettings& settings,
                  const TPatternList* patterns) {
  if (message.Id == HostMessageId::ConferenceMessageSent) {
    CleanAndCount(std::u16string(HostText(message.Arg3)), ConferenceProtocol, HostText(message.Arg1), cleaner,
                  settings, patterns);
    return;
  }
  if (message.Id != HostMessageId::ChatMessageSent) return;
  const auto* chat = reinterpret_cast<const TChatMessageInfo*>(message.Arg1);
  if (chat == nullptr) throw EPluginError("Message 17 arrived without its message record");
  std::u16string key = ThroughAnsi(HostText(chat->AccountId));
  key += u" - ";
  key += ThroughAnsi(HostText(chat->AccountName));
  const uint8_t protocol = ProtocolNumber(HostText(chat->ProtoName));
  if (protocol == 0) return;
  CleanAndCount(std::u16string(HostText(chat->MessageText)), protocol, key, cleaner, settings, patterns);
}

}  // namespace lexovar
