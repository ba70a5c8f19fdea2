// Which lines that WeeChat prints are the user's own messages, and where they count: an IRC
// channel line or query line that the user wrote (tag self_msg, prefixed with the user's nick, or
// a /me action), never a CTCP, a notice, a line shown from the log, a message to a service
// (NickServ, ChanServ, …) or one shown in a buffer that is not its target.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/live/live_counting.h"

namespace lexovar::weechat {

// A printed line and what its buffer's local variables say (UTF-8, colours taken out).
struct TPrintedLine {
  std::string_view Plugin;   // the buffer's plug-in: "irc"
  std::string_view Type;     // localvar_type: "channel", "private", "server", …
  std::string_view Server;   // localvar_server
  std::string_view Channel;  // localvar_channel: the channel or the query's partner
  std::string_view OwnNick;  // localvar_nick
  std::vector<std::string_view> Tags;
  std::string_view Prefix;
  std::string_view Message;
  std::time_t Date = 0;
};

// The message to count, or nothing when the line is not one of the user's own messages.
std::optional<TSentMessage> OwnMessage(const TPrintedLine& line);

// The store account of a buffer, as the queries name it ("IRC/NICK@SERVER - NICK",
// "Conference/#channel@server"); nothing for a buffer that holds no counted messages.
std::optional<std::u16string> BufferAccount(std::string_view plugin, std::string_view type, std::string_view server,
                                            std::string_view channel);

}  // namespace lexovar::weechat
