// The reader of a Slack workspace export, a ZIP read without unpacking: "users.json" (id, name,
// real_name), "channels.json" and "groups.json" (id, name), "dms.json" (id, members),
// "mpims.json" (id, name, members), and a folder per channel, named for it (a direct message's
// by its id), of daily files "YYYY-MM-DD.json": arrays of {type, subtype, user, text, ts}. Only
// plain messages are words ("subtype" marks joins, bots and the like); "<@U123>" mentions,
// "<http…|label>" links and ":emoji:" codes are not.
#pragma once

#include <string>
#include <string_view>

#include "plugin/chat_sources/chat_source.h"

namespace lexovar {

bool ReadSlackExport(const std::string& path, IChatSourceSink& sink);
// The same over the archive's bytes in memory (the fuzz target).
bool ReadSlackExportBytes(std::string_view bytes, IChatSourceSink& sink);
// True when the ZIP archive holds "users.json" and "channels.json" at its top.
bool IsSlackExport(const std::string& path);

}  // namespace lexovar
