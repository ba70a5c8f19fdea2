// The host's command line.
#include "host/command_line.h"

#include <charconv>
#include <stdexcept>

namespace lexovar::host {

namespace {

// Parses the whole text as a decimal count of at least `least`, or throws with the option's name.
// std::from_chars takes no sign, space or plus, so "-1", " 5" and "" fail, and "5x" stops at 'x'
// and fails the end check. A value too large for size_t comes back as an error, not a wrapped
// number. For example, "--top 0" fails because 0 is less than the least of 1.
size_t ReadCount(const std::string& option, const std::string& text, size_t least) {
  size_t count = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  if (error != std::errc{} || end != text.data() + text.size() || count < least) {
    throw std::invalid_argument(option + " needs a number of " + std::to_string(least) + " or more, not \"" + text + "\"");
  }
  return count;
}

// Parses the whole text as a port from 1 to 65535. Trailing characters, an empty text and an
// out-of-range value all throw. For example, "8080" gives 8080, while "0", "65536" and "80a"
// throw.
int ReadPort(const std::string& text) {
  int port = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc{} || end != text.data() + text.size() || port < 1 || port > 65535) {
    throw std::invalid_argument("--port needs a number from 1 to 65535, not \"" + text + "\"");
  }
  return port;
}

// Sets the one mode of the run and its main argument. A mode can be set only while the command is
// still in Window mode, so any second mode option throws, even the same one given twice. Modes
// without a value (undo, send, add-account) store an empty input.
void SetMode(HostCommand& command, HostCommand::Mode mode, const std::string& input) {
  if (command.mode != HostCommand::Mode::Window) {
    throw std::invalid_argument("--replay, --insights, --timeline, --export-csv, --report, --add-account, --send, the "
                                "--import commands and --undo-last-import exclude each other");
  }
  command.mode = mode;
  command.input = input;
}

// Adds one --group value to those given before, in the order "forms,case".
void AddGrouping(std::string& group, const std::string& value) {
  // Reads the flags already chosen back out of the stored text, so repeats build up. For example,
  // "case" and then "forms" give "forms,case", and "forms" twice stays "forms". The flags are only
  // locals until the last line, so a bad value throws before `group` changes. After the check at
  // least one flag is set, so the final choice never needs a fourth case.
  bool forms = group.find("forms") != std::string::npos, cases = group.find("case") != std::string::npos;
  if (value == "forms" || value == "forms,case" || value == "case,forms") forms = true;
  if (value == "case" || value == "forms,case" || value == "case,forms") cases = true;
  if (value != "forms" && value != "case" && value != "forms,case" && value != "case,forms")
    throw std::invalid_argument("--group needs forms or case, not \"" + value + "\"");
  group = forms && cases ? "forms,case" : forms ? "forms" : "case";
}

}  // namespace

// Reads the options in one pass, then checks how they fit together after the loop, so the order of
// options never matters for those checks. Help and version return at once, which skips every later
// argument and all the checks after the loop. An error found before them still throws.
HostCommand ParseCommandLine(const std::vector<std::string>& arguments) {
  HostCommand command;
  // The account has a default of "_total", so only this flag can tell whether --account was
  // actually given.
  bool accountGiven = false;
  // The default of 50 for the report's accounts can't tell "not given" from "given as 50", so this
  // flag records it.
  bool reportAccountsGiven = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    if (option == "--help" || option == "-h") {
      command.mode = HostCommand::Mode::Help;
      return command;
    }
    // The options from here to the two-value block take no value and don't advance `i`.
    if (option == "--count-again") {
      command.countAgain = true;
      continue;
    }
    if (option == "--undo-last-import") {
      // This takes no value, so it is handled here, before the code below consumes the next
      // argument as a value.
      SetMode(command, HostCommand::Mode::UndoLastImport, {});
      continue;
    }
    if (option == "--version") {
      command.mode = HostCommand::Mode::Version;
      return command;
    }
    if (option == "--via-xmpp") {
      command.viaXmpp = true;
      continue;
    }
    // The conditional picks which bool member to set to true through a reference.
    if (option == "--direct-tls" || option == "--count-other-clients") {
      (option == "--direct-tls" ? command.directTls : command.countOtherClients) = true;
      continue;
    }
    // Both options need two more arguments. With only one left, control falls through: the lone
    // value is consumed below, and no branch there matches, so "unknown option" is thrown. With
    // none left, the missing-value error is thrown instead.
    if ((option == "--add-account" || option == "--send") && i + 2 < arguments.size()) {
      const std::string& first = arguments[++i];
      const std::string& second = arguments[++i];
      if (option == "--send") {
        SetMode(command, HostCommand::Mode::SendJabber, {});
        command.sendTo = first;
        command.sendText = second;
        continue;
      }
      // The protocol is checked before SetMode, so a wrong protocol throws without setting a mode.
      if (first != "jabber") throw std::invalid_argument("--add-account knows the protocol \"jabber\" only");
      SetMode(command, HostCommand::Mode::AddJabberAccount, {});
      command.jid = second;
      continue;
    }
    // Every option that reaches this point takes exactly one value. If it is the last argument, it
    // is reported together with an unknown option, because both look the same here.
    if (i + 1 == arguments.size()) throw std::invalid_argument("unknown option or missing value: " + option);
    const std::string& value = arguments[++i];
    if (option == "--profile") {
      command.profile = value;
    } else if (option == "--replay") {
      SetMode(command, HostCommand::Mode::Replay, value);
    } else if (option == "--import-history") {
      SetMode(command, HostCommand::Mode::ImportHistory, value);
    } else if (option == "--import-text") {
      SetMode(command, HostCommand::Mode::ImportText, value);
    } else if (option == "--insights") {
      SetMode(command, HostCommand::Mode::Insights, value);
    } else if (option == "--timeline") {
      SetMode(command, HostCommand::Mode::Timeline, value);
    } else if (option == "--word") {
      command.word = value;
    } else if (option == "--by") {
      command.by = value;
    } else if (option == "--from") {
      command.from = value;
    } else if (option == "--to") {
      command.to = value;
    } else if (option == "--import") {
      SetMode(command, HostCommand::Mode::ImportAny, value);
    } else if (option == "--import-telegram") {
      SetMode(command, HostCommand::Mode::ImportTelegram, value);
    } else if (option == "--import-whatsapp") {
      SetMode(command, HostCommand::Mode::ImportWhatsApp, value);
    } else if (option == "--me") {
      // Given again: another name of the user (one who renamed themselves).
      if (value.empty() || value.find('\n') != std::string::npos) throw std::invalid_argument("--me needs a name on one line");
      // Each --me adds a name, with a newline between names. For example, "--me Ann --me Anna"
      // stores "Ann\nAnna". The check above keeps empty names and newlines out, so the separator
      // can't be confused with a name.
      command.me += (command.me.empty() ? "" : "\n") + value;
    } else if (option == "--top") {
      // The least is 1 so that top == 0 keeps meaning "no list". The mode choice at the end relies
      // on this.
      command.top = ReadCount(option, value, 1);
    } else if (option == "--export-csv") {
      SetMode(command, HostCommand::Mode::ExportCsv, value);
    } else if (option == "--account") {
      command.account = value;
      accountGiven = true;
    } else if (option == "--group") {
      AddGrouping(command.group, value);
    } else if (option == "--versus") {
      command.versus = value;
    } else if (option == "--report") {
      SetMode(command, HostCommand::Mode::Report, value);
    } else if (option == "--report-accounts") {
      // A least of 0 is allowed here. The report can be asked to show no account in detail.
      command.reportAccounts = ReadCount(option, value, 0);
      reportAccountsGiven = true;
    } else if (option == "--password-file") {
      command.passwordFile = value;
    } else if (option == "--server") {
      command.server = value;
    } else if (option == "--port") {
      command.port = ReadPort(value);
    } else if (option == "--accept-certificate") {
      command.fingerprint = value;
    } else {
      throw std::invalid_argument("unknown option: " + option);
    }
  }
  // The checks below need the whole command, so they run only after every argument is read.
  if (command.mode == HostCommand::Mode::AddJabberAccount && command.passwordFile.empty()) {
    throw std::invalid_argument("--add-account needs --password-file FILE");
  }
  // This and the checks that follow reject an option that was given but that the chosen mode
  // doesn't use. Each check tests the field or the given-flag against the allowed modes.
  if (command.viaXmpp && command.mode != HostCommand::Mode::Replay) throw std::invalid_argument("--via-xmpp goes with --replay");
  if ((command.directTls || command.countOtherClients) && command.mode != HostCommand::Mode::AddJabberAccount) {
    throw std::invalid_argument("--direct-tls and --count-other-clients go with --add-account");
  }
  const bool chatImport = command.mode == HostCommand::Mode::ImportTelegram || command.mode == HostCommand::Mode::ImportWhatsApp ||
                          command.mode == HostCommand::Mode::ImportAny;
  // `import` covers the chat imports plus the history and text imports. Only these allow
  // --count-again, while --me is limited to the chat imports.
  const bool import = chatImport || command.mode == HostCommand::Mode::ImportHistory || command.mode == HostCommand::Mode::ImportText;
  if (!command.me.empty() && !chatImport) throw std::invalid_argument("--me goes with --import, --import-telegram or --import-whatsapp");
  if (command.countAgain && !import) throw std::invalid_argument("--count-again goes with an --import command");
  if (accountGiven && command.mode != HostCommand::Mode::ExportCsv)
    throw std::invalid_argument("--account belongs to --export-csv");
  if (!command.group.empty() && command.mode != HostCommand::Mode::Insights && command.mode != HostCommand::Mode::ExportCsv)
    throw std::invalid_argument("--group belongs to --insights or --export-csv");
  if (!command.versus.empty() && command.mode != HostCommand::Mode::Insights)
    throw std::invalid_argument("--versus belongs to --insights");
  if (reportAccountsGiven && command.mode != HostCommand::Mode::Report)
    throw std::invalid_argument("--report-accounts belongs to --report");
  // The word and period fields are empty unless given, so a non-empty field means the option
  // appeared.
  const bool periodGiven = !command.word.empty() || !command.by.empty();
  const bool rangeGiven = !command.from.empty() || !command.to.empty();
  if (periodGiven && command.mode != HostCommand::Mode::Timeline) throw std::invalid_argument("--word and --by belong to --timeline");
  // A --top list takes a date range in any mode, because top > 0 counts as taking one. So
  // "--replay F --top 5 --from D" is accepted.
  const bool rangeTaken = command.top > 0 || command.mode == HostCommand::Mode::Timeline ||
                          command.mode == HostCommand::Mode::Insights || command.mode == HostCommand::Mode::ExportCsv ||
                          command.mode == HostCommand::Mode::Report;
  if (rangeGiven && !rangeTaken)
    throw std::invalid_argument("--from and --to belong to --timeline, --top, --insights, --export-csv or --report");
  // --top alone becomes its own mode. With another mode, mode stays as set and top stays above 0,
  // so the list follows that run.
  if (command.mode == HostCommand::Mode::Window && command.top > 0) command.mode = HostCommand::Mode::TopOnly;
  return command;
}

std::string UsageText() {
  return R"(lexovar-host: a small instant messenger that hosts the Lexovar II plug-in.

Usage:
  lexovar-host --profile DIR                        open the messenger window
  lexovar-host --profile DIR --replay FILE          send the messages of FILE, then quit
  lexovar-host --profile DIR --import-history DIR2 [--count-again]
                       import the history files (*.ysv, Archive/*.ahf) of DIR2
  lexovar-host --profile DIR --import-text DIR2 [--count-again]
                       import the text histories (*.txt) of DIR2
  lexovar-host --profile DIR --import PATH [--me NAME|ID]... [--count-again]
                       import a chat export or history of any kind, told from its content: Telegram,
                       WhatsApp, Discord (DiscordChatExporter JSON), Facebook Messenger or Instagram
                       ("Download your information" JSON), Signal (signal-export), Slack (export ZIP)
  lexovar-host --profile DIR --import-telegram PATH [--me NAME]... [--count-again]
                       import a Telegram Desktop JSON export: result.json or a folder holding it
  lexovar-host --profile DIR --import-whatsapp PATH [--me NAME]... [--count-again]
                       import WhatsApp chat exports: a .txt, a .zip, or a folder of them
  lexovar-host --profile DIR --undo-last-import
                       take back what the last import added (counts and what it noted as counted)
  lexovar-host --profile DIR --top N [--from DATE] [--to DATE]
                       list the N most used words of all accounts (of that period: as the timeline dates them)
  lexovar-host --profile DIR --insights ACCOUNT [--group forms|case] [--versus OTHER] [--from DATE] [--to DATE]
        print the vocabulary figures and key words of ACCOUNT; with --versus only the key words of
        ACCOUNT against OTHER's words
  lexovar-host --profile DIR --timeline ACCOUNT [--word WORD] [--by day|week|month|year] [--from DATE] [--to DATE]
                                                    print words, distinct and new words of ACCOUNT per period
  lexovar-host --profile DIR --add-account jabber JID --password-file FILE [--server HOST] [--port N]
                [--direct-tls] [--accept-certificate SHA256] [--count-other-clients]
                                                    add a Jabber account (the password read from FILE)
  lexovar-host --profile DIR --send JID TEXT        send TEXT to JID through the Jabber account
  lexovar-host --profile DIR --replay FILE --via-xmpp   send FILE's messages to Jabber contacts and rooms
  lexovar-host --profile DIR --export-csv FILE [--account ACCOUNT] [--group forms|case] [--from DATE] [--to DATE]
        write every word of ACCOUNT (default _total), most used first, as CSV (FILE "-": standard output)
  lexovar-host --profile DIR --report FILE.html [--report-accounts N] [--from DATE] [--to DATE]
        write a one-file report of all accounts, with the N accounts with the most words (default
        50) in detail (FILE "-": standard output)
  lexovar-host --version                            print the version
  --top N may follow --replay or an import to list the words afterwards.
  ACCOUNT is PROTOCOL/KEY as the store names it (ICQ/12345 - Nick, Conference/Book club) or _total.
  --group forms counts the forms of a word as one (Файл, Файла, Файлов; runs, running), by
  Snowball's stemmer for the word's script; --group case counts THE, The and the as one; both may
  be given. A group is shown by its most used form with the count of all its forms.
  --me NAME is you as a sender of the chats, written as the export writes it (a Telegram
  account export knows it; a Telegram id such as user123 also does); give it again for each
  other name you wrote under (after a rename). It is remembered for that export (its file or folder), and an
  export not imported before starts from the last one given for its kind. Without it, an
  import that needs it lists the senders with their messages and exits with status 2.
  A chat export imported again counts only the messages newer than those counted before, a
  history file or text history only what was added at its end (a file changed before its end is
  counted in full), and a text history none of the messages written since the plug-in began
  counting that chat live; --count-again counts them all once more.
  A server certificate that the system does not trust is accepted only by its SHA-256 fingerprint
  (as `openssl x509 -fingerprint -sha256` prints it), given to --accept-certificate or accepted
  in the window before. Passwords go to the desktop's secret service, or else to
  DIR/host/jabber-passwords, readable by the user alone. Without --server the domain's SRV records
  (Direct TLS and STARTTLS) are tried in turn; --direct-tls says that the --server speaks TLS at
  once (port 5223 unless --port says otherwise). Messages you send from your other clients of the
  account are shown in its chats, and counted only with --count-other-clients.
Without --profile the profile is $XDG_DATA_HOME/lexovar/default (~/.local/share/lexovar/default).

The profile DIR holds the plug-in in DIR/Plugins/LexovarII/ (its counts in base/ there) and the
host's own files in DIR/host/. An installed lexovar-host copies the installed plug-in there when
the profile lacks it or holds an older copy. A replay FILE is UTF-8, one message a line:
  chat<TAB>protocol<TAB>contact id<TAB>contact name<TAB>text
  conference<TAB>room<TAB>text
with \n, \r, \t and \\ as escapes in the text; empty lines and lines starting with # are skipped.
)";
}

}  // namespace lexovar::host
