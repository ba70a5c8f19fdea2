// The reader of DiscordChatExporter's JSON: one channel a file, "guild" {id, name}, "channel"
// {id, type, name}, then "messages" [{id, type, timestamp, content, author {id, name, nickname,
// isBot}}]. A direct message is a chat with the other person; a server channel ("Guild /
// #channel") and a group's direct messages are conferences. Only "Default" and "Reply" messages
// are someone's words; custom emoji codes, mentions and links in them are not.
#pragma once

#include <string>

#include "plugin/chat_sources/chat_source.h"

namespace lexovar {

bool ReadDiscordExport(IByteSource& source, IChatSourceSink& sink);
bool ReadDiscordExportFile(const std::string& path, IChatSourceSink& sink);
// The opening of a file has the export's marks: "guild" and "channel" before anything else.
bool OpensDiscordExport(std::string_view opening);

}  // namespace lexovar
