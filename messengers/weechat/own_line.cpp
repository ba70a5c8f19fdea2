// Which lines that WeeChat prints are the user's own messages, and where they count.
#include "messengers/weechat/own_line.h"

#include <algorithm>

#include "platform/utf.h"

namespace lexovar::weechat {

namespace {

bool HasTag(const TPrintedLine& line, std::string_view tag) {
  return std::find(line.Tags.begin(), line.Tags.end(), tag) != line.Tags.end();
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

// Services take passwords and commands, not conversation: NickServ, ChanServ, MemoServ, …
bool IsService(std::string_view nick) { return EndsWithIgnoringCase(nick, "serv"); }

// The nick as the prefix shows it, without the channel mode sign (@, +, …) before it.
std::string_view PrefixNick(std::string_view prefix) {
  const size_t start = prefix.find_first_not_of("~&@%+!");
  return start == std::string_view::npos ? std::string_view() : prefix.substr(start);
}

// A line the user wrote into this very buffer: a message under the user's nick, or an action
// ("* nick text") whose text follows the nick. A /msg to another target that WeeChat shows here
// has another prefix.
std::optional<std::string_view> OwnText(const TPrintedLine& line) {
  if (line.OwnNick.empty()) return std::nullopt;
  if (HasTag(line, "irc_action")) {
    const std::string own = std::string(line.OwnNick) + " ";
    if (!line.Message.starts_with(own)) return std::nullopt;
    return line.Message.substr(own.size());
  }
  if (PrefixNick(line.Prefix) != line.OwnNick) return std::nullopt;
  return line.Message;
}


// The conversation of a buffer: a query is a chat with NICK@SERVER, a channel a conference.
std::optional<TSentMessage> Conversation(std::string_view plugin, std::string_view type, std::string_view server,
                                         std::string_view channel) {
  if (plugin != "irc" || server.empty() || channel.empty()) return std::nullopt;
  const std::u16string where = Utf8ToUtf16Replacing(std::string(channel) + "@" + std::string(server));
  if (type == "channel") return TSentMessage{.AccountName = where, .Conference = true};
  if (type == "private") return TSentMessage{.Protocol = u"IRC", .AccountId = where, .AccountName = Utf8ToUtf16Replacing(channel)};
  return std::nullopt;
}

}  // namespace

std::optional<std::u16string> BufferAccount(std::string_view plugin, std::string_view type, std::string_view server,
                                            std::string_view channel) {
  const std::optional<TSentMessage> conversation = Conversation(plugin, type, server, channel);
  if (!conversation) return std::nullopt;
  return TLiveCounting::AccountName(*conversation);
}

std::optional<TSentMessage> OwnMessage(const TPrintedLine& line) {
  std::optional<TSentMessage> message = Conversation(line.Plugin, line.Type, line.Server, line.Channel);
  if (!message) return std::nullopt;
  if (!HasTag(line, "self_msg") || !HasTag(line, "irc_privmsg")) return std::nullopt;
  if (HasTag(line, "irc_ctcp") || HasTag(line, "logger_backlog")) return std::nullopt;
  if (!message->Conference && IsService(line.Channel)) return std::nullopt;
  const std::optional<std::string_view> text = OwnText(line);
  if (!text) return std::nullopt;
  message->UnixTime = line.Date;
  message->Text = Utf8ToUtf16Replacing(*text);
  return message;
}

}  // namespace lexovar::weechat
