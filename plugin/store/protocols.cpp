// The two protocol tables.
#include "plugin/store/protocols.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "platform/ansi_codepage.h"
#include "platform/files.h"
#include "platform/utf.h"
#include "plugin/common/error_log.h"
#include "plugin/common/texts.h"
#include "plugin/store/word_store.h"

namespace lexovar {

namespace {

using NameAndNumber = std::pair<std::u16string_view, uint8_t>;

// In key order (UTF-16 code units), as the lookup expects.
constexpr std::array<NameAndNumber, 30> ProtocolNames{{
    {u"Agent", 4},
    {u"Bonjour", 20},
    {u"Conference", 6},
    {u"Discord", 11},
    {u"Facebook Messenger", 12},
    {u"Gadu-Gadu", 16},
    {u"Google Talk", 8},
    {u"GroupWise", 17},
    {u"ICQ", 2},
    {u"IRC", 5},
    {u"Instagram", 13},
    {u"Jabber", 3},
    {u"Live Journal", 7},
    {u"Mail.ru Agent", 4},
    {u"Matrix", 25},
    {u"Mattermost", 26},
    {u"None", 0},
    {u"Other", OtherProtocol},
    {u"QIP", 1},
    {u"Rocket.Chat", 22},
    {u"SIMPLE", 18},
    {u"SMS", 24},
    {u"Sametime", 21},
    {u"Signal", 14},
    {u"Skype for Business", 23},
    {u"Slack", 15},
    {u"Steam", 27},
    {u"Telegram", 9},
    {u"WhatsApp", 10},
    {u"Zephyr", 19},
}};
static_assert(std::is_sorted(ProtocolNames.begin(), ProtocolNames.end(),
                             [](const NameAndNumber& a, const NameAndNumber& b) { return a.first < b.first; }));

// By number; several names share 4, and the store's folder is "Mail.ru Agent". Sources that came
// later are appended, so that no number or folder of an older store changes.
constexpr std::array<std::u16string_view, ProtocolCount> DisplayNames{
    u"None", u"QIP", u"ICQ", u"Jabber", u"Mail.ru Agent", u"IRC", u"Conference", u"Live Journal", u"Google Talk",
    u"Telegram", u"WhatsApp", u"Discord", u"Facebook Messenger", u"Instagram", u"Signal", u"Slack",
    // libpurple's own protocols and its common protocol plug-ins, then any other of them.
    u"Gadu-Gadu", u"GroupWise", u"SIMPLE", u"Zephyr", u"Bonjour", u"Sametime", u"Rocket.Chat", u"Skype for Business",
    u"SMS", u"Matrix", u"Mattermost", u"Steam", u"Other"};

constexpr std::array<NameAndNumber, 4> FilePrefixes{{
    {u"inficq", 2},
    {u"jabber", 3},
    {u"jabberqip", 1},
    {u"mra", 4},
}};

template <size_t Size>
const NameAndNumber* FindName(const std::array<NameAndNumber, Size>& table, std::u16string_view name) {
  auto found = std::lower_bound(table.begin(), table.end(), name,
                                [](const NameAndNumber& item, std::u16string_view key) { return item.first < key; });
  return found != table.end() && found->first == name ? &*found : nullptr;
}

bool IsFileNameChar(char16_t unit) {
  return unit >= 0x20 && std::u16string_view(u"\\/:*?\"<>|").find(unit) == std::u16string_view::npos;
}

}  // namespace

uint8_t ProtocolNumber(std::u16string_view name) {
  const NameAndNumber* found = FindName(ProtocolNames, name);
  if (found != nullptr) return found->second;
  ReportError(FormatText(u"Using the unsupported protocol \"%s\"", {name}));
  return 0;
}

std::u16string ProtocolName(uint8_t protocol) { return std::u16string(DisplayNames.at(protocol)); }

uint8_t ProtocolFromFilePrefix(std::u16string_view lowerCasePrefix) {
  const NameAndNumber* found = FindName(FilePrefixes, lowerCasePrefix);
  return found == nullptr ? 0 : found->second;
}

std::u16string ChatAccountKey(std::u16string_view identifier, std::u16string_view name) {
  std::u16string key(identifier);
  key += u" - ";
  key += name;
  return key;
}

std::u16string StripFileNameChars(std::u16string_view text) {
  std::u16string result(text);
  std::erase_if(result, [](char16_t unit) { return !IsFileNameChar(unit); });
  // A name that lost characters keeps them apart by a digest, where no store file of the same
  // name can be older than this rule: when nothing is left of it, and when it holds characters
  // that the code page lacks (such names used to lose those characters too, and were saved
  // under what was left). A name of the code page keeps the same key as ever.
  if (result.size() != text.size() && (result.empty() || ThroughAnsi(result) != result)) {
    result += Utf8ToUtf16OrEmpty(FileNameDigest(Utf16ToUtf8(text)));
  }
  // A UTF-16 unit takes at most three bytes in UTF-8: most keys need no look at their bytes.
  if (result.size() * 3 + StoreFileExtension.size() <= MaxFileNameBytes) return result;
  const std::string name = Utf16ToUtf8(result);
  std::string fitting = FittingFileName(name, StoreFileExtension);
  if (fitting.size() == name.size() + StoreFileExtension.size()) return result;
  fitting.resize(fitting.size() - StoreFileExtension.size());
  return Utf8ToUtf16OrEmpty(fitting);
}

}  // namespace lexovar
