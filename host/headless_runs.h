// What the host does without a window: replay a message file, import a history folder through
// the plug-in (message 900), ask the plug-in for the most used words of its totals (message 901).
#pragma once

#include <ostream>
#include <string>

#include "host/command_line.h"
#include "host/plugin_host.h"

namespace lexovar::host {

// Sends every message of a replay file (replay_file.h). A bad line is reported on `errors` with
// its line number and skipped. Returns the number of messages sent; throws std::runtime_error
// when the file cannot be read.
size_t ReplayMessages(PluginHost& host, const std::string& path, std::ostream& errors);

// ReadInPart: the run finished, but damaged files were read only up to the damage.
enum class ImportOutcome { Finished, ReadInPart, Unfinished, UserNeeded };

// Imports a folder of history files (source 0) or text histories (source 1), or a Telegram export
// (2) or WhatsApp chats (3), a folder or one file, printing the progress and every finished log
// line on `out` (on a terminal the progress rewrites one line). Throws std::runtime_error when
// `path` does not exist, or is no folder where a folder is needed (sources 0 and 1).
struct ImportChoices {
  std::string chosenUser;   // the user's name in chat exports that do not say it
  bool countAgain = false;  // count what the import ledger says was counted
};
ImportOutcome ImportHistory(PluginHost& host, int source, const std::string& path, const ImportChoices& choices,
                            std::ostream& out, bool terminal);

// Asks the running plug-in for the `count` most used words of its totals and prints them with
// their counts on `out`. False (with the reason on `errors`) when it has none to give.
// `from` and `to` (dates, "" for none) limit the words to those the timeline dates in that period.
bool PrintMostUsedWords(PluginHost& host, size_t count, const std::string& from, const std::string& to, std::ostream& out,
                        std::ostream& errors);

// Asks the running plug-in for the insights of the command's account (PROTOCOL/KEY or _total),
// with its versus, group and period, and prints its answer lines, name and values separated by
// tabs. False (with the reason on `errors`) when the plug-in cannot answer.
bool PrintInsights(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors);
// Asks the running plug-in for the timeline of the command's account and prints its lines.
bool PrintTimeline(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors);
// Asks the plug-in to write the command's account's words (of its group and period) as CSV to the
// command's file; with "-" it prints the lines that the plug-in answers on `out` instead, each
// ended by CR LF as in the file. False (with the reason on `errors`) when it could not.
bool ExportCsv(PluginHost& host, const HostCommand& command, std::ostream& out, std::ostream& errors);
// Asks the plug-in to take back the last import and prints what it took back. False (with the
// reason on `errors`) when there was nothing to take back or it could not.
bool UndoLastImport(PluginHost& host, std::ostream& out, std::ostream& errors);
// Has the plug-in save what it counted now; false (the reason written to `errors`) when it could not.
bool SaveCounts(PluginHost& host, std::ostream& errors);
// Asks the plug-in to write its report to the command's file, with its number of accounts in
// detail, of its period when it has one.
bool WriteReport(PluginHost& host, const HostCommand& command, std::ostream& errors);

}  // namespace lexovar::host
