// The reader of a chat as signal-export writes it: a folder per chat, named for it, holding
// "data.json" in JSON Lines (one message an object: "date", "sender", "body", "quote",
// "deleted", ...; the user is "Me") or, without it, "chat.md" with lines
// "[YYYY-MM-DD HH:MM:SS] Sender: body" (lines without that opening continue the message).
#pragma once

#include <string>
#include <string_view>

#include "plugin/chat_sources/chat_source.h"

namespace lexovar {

inline constexpr std::string_view SignalOwnSender = "Me";

bool ReadSignalChat(const std::string& path, IChatSourceSink& sink);
// `chatName`: the chat's folder; `markdown`: the source is chat.md.
bool ReadSignalChatSource(IByteSource& source, const std::string& chatName, bool markdown, IChatSourceSink& sink);
// The opening of data.json (an object with "sender" and "body" on its first line) or of chat.md.
bool OpensSignalChat(std::string_view opening);

}  // namespace lexovar
