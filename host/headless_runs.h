// What the host does without a window: replay a message file, import a history folder through
// the plug-in (message 900), list the most used words of the plug-in's totals.
#pragma once

#include <ostream>
#include <string>

#include "host/plugin_host.h"
#include "host/profile_paths.h"

namespace lexovar::host {

// Sends every message of a replay file (replay_file.h). A bad line is reported on `errors` with
// its line number and skipped. Returns the number of messages sent; throws std::runtime_error
// when the file cannot be read.
size_t ReplayMessages(PluginHost& host, const std::string& path, std::ostream& errors);

// Imports a folder of history files (source 0) or text histories (source 1), printing the
// progress and every finished log line on `out` (on a terminal the progress rewrites one line).
// True when the plug-in finished the run; throws std::runtime_error when `folder` is no folder.
bool ImportHistory(PluginHost& host, int source, const std::string& folder, std::ostream& out, bool terminal);

// Prints the `count` most used words of the plug-in's totals with their counts on `out`.
// False (with the reason on `errors`) when there are no totals to read.
bool PrintMostUsedWords(const ProfilePaths& paths, size_t count, std::ostream& out, std::ostream& errors);

}  // namespace lexovar::host
