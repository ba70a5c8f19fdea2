// The host's command line.
#pragma once

#include <string>
#include <vector>

namespace lexovar::host {

struct HostCommand {
  enum class Mode {
    Window, Replay, ImportHistory, ImportText, ImportTelegram, ImportWhatsApp, ImportAny, TopOnly, Insights, ExportCsv, Report, Timeline,
    Help, Version, AddJabberAccount, SendJabber, UndoLastImport };
  Mode mode = Mode::Window;
  std::string profile;  // empty: the default profile (DefaultProfileFolder)
  // The replay file, the import folder (or export file), the account of the insights, or the file
  // that an export or the report writes.
  std::string input;
  std::string me;           // the user's names in chat exports that do not say it, one a line
  bool countAgain = false;  // count chat messages that earlier imports counted
  size_t top = 0;     // list this many most used words at the end (0: none)
  bool viaXmpp = false;  // a replay sends through the profile's Jabber account
  // --add-account jabber JID --password-file FILE [--server HOST] [--port N] [--direct-tls]
  //   [--accept-certificate SHA256] [--count-other-clients]
  std::string jid;
  std::string passwordFile;
  std::string server;
  int port = 0;
  std::string fingerprint;  // as given
  bool directTls = false;
  bool countOtherClients = false;
  // --send JID TEXT
  std::string sendTo;
  std::string sendText;
  std::string account = "_total";  // the account that --export-csv writes
  // --group forms|case (may be given twice, or as "forms,case"): word families for --insights and
  // --export-csv, written "forms", "case" or "forms,case"; empty: every word as counted.
  std::string group;
  std::string versus;  // --versus OTHER: the insights' key words against OTHER alone
  size_t reportAccounts = 50;      // the accounts the report shows in detail
  // --timeline ACCOUNT [--word WORD] [--by day|week|month|year] [--from DATE] [--to DATE]; empty: not given
  std::string word, by, from, to;
};

// Reads the arguments after the program name. Throws std::invalid_argument with a message for
// the user when they do not form a command.
HostCommand ParseCommandLine(const std::vector<std::string>& arguments);
std::string UsageText();

}  // namespace lexovar::host
