// lexovar-host: the messenger window, or one of the headless runs of the command line.
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QEvent>

#include "host/command_line.h"
#include "host/headless_runs.h"
#include "host/installed_plugin.h"
#include "host/language_file.h"
#include "host/main_window.h"
#include "host/plugin_host.h"
#include "host/xmpp/xmpp_headless.h"
#include "platform/utf.h"

namespace {

using lexovar::host::HostCommand;

void PrintProblems(const std::vector<std::string>& problems) {
  for (const auto& problem : problems) std::cerr << problem << "\n";
}

// The plug-in's windows are Qt windows: without a display they are drawn off screen.
void UseOffscreenWithoutDisplay() {
  // A platform already chosen through QT_QPA_PLATFORM is left as it is. Offscreen is set only when
  // neither DISPLAY nor WAYLAND_DISPLAY is present. It must happen before QApplication is
  // constructed, which RunHeadless keeps.
  if (std::getenv("QT_QPA_PLATFORM") != nullptr) return;
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
}

bool SendThroughJabber(lexovar::host::PluginHost& host, const HostCommand& command,
                       const std::vector<lexovar::xmpp::MessageToSend>& messages) {
  // The profile's paths are built from the command's profile folder. Standard output and standard
  // error are handed on for the Jabber run's reports.
  return lexovar::xmpp::SendThroughJabber(host, lexovar::ProfilePaths(command.profile), messages, std::cout, std::cerr);
}

void AddJabberAccount(const HostCommand& command) {
  lexovar::xmpp::JabberAccount account;
  account.jid = command.jid;
  account.server = command.server;
  account.port = command.port;
  account.directTls = command.directTls;
  account.countOtherClients = command.countOtherClients;
  // A fingerprint given on the command line is normalized before it is stored. Without one the
  // field stays as JabberAccount constructs it.
  if (!command.fingerprint.empty()) account.acceptedFingerprint = lexovar::xmpp::NormalizeFingerprint(command.fingerprint);
  lexovar::xmpp::AddJabberAccount(lexovar::ProfilePaths(command.profile), account, command.passwordFile);
  std::cout << "Added the Jabber account " << lexovar::xmpp::BareJid(command.jid) << ".\n";
}

std::string PreparedProfile(const HostCommand& command) {
  std::vector<std::string> problems;
  // The folder returned here replaces the one given in the command. Its problems are printed, and
  // they do not stop the run.
  std::string profile = lexovar::host::PreparedProfile(command.profile, problems);
  PrintProblems(problems);
  return profile;
}

// The names given to --me, one a line, as the user gave them: "Alex", "Alex D".
std::string NamesListed(std::string names) {
  // Each newline becomes the four characters `", "`, so the quotes the caller puts around the
  // result enclose every name. For example, Alex\nAlex D prints as "Alex", "Alex D". The next
  // search starts at the inserted quote, past the replaced newline.
  for (size_t end = names.find('\n'); end != std::string::npos; end = names.find('\n', end)) names.replace(end, 1, "\", \"");
  return names;
}

// The exit status of an import that finished with damaged files read in part: not a failure (what
// was read is counted and saved), yet a script must be able to tell it from a whole run.
constexpr int ImportReadInPartStatus = 3;

// The source number of message 900 for an import command.
int ImportSource(HostCommand::Mode mode) {
  // Zero means the mode is not an import, and CountsWords relies on that.
  switch (mode) {
    case HostCommand::Mode::ImportText: return 1;
    case HostCommand::Mode::ImportTelegram: return 2;
    case HostCommand::Mode::ImportWhatsApp: return 3;
    case HostCommand::Mode::ImportAny: return 0xFF;
    default: return 0;
  }
}

// The process's exit status.
bool CountsWords(HostCommand::Mode mode) {
  // Only replays, the four import commands and the history import change the counts, so only these
  // modes save them afterwards.
  return mode == HostCommand::Mode::Replay || ImportSource(mode) != 0 || mode == HostCommand::Mode::ImportHistory;
}

int RunWithPlugin(const HostCommand& command, lexovar::host::PluginHost& host) {
  // The plug-in is started before any mode runs, and its problems are printed without stopping the
  // run.
  PrintProblems(host.Start());
  int status = EXIT_SUCCESS;
  switch (command.mode) {
    case HostCommand::Mode::Replay: {
      // With viaXmpp the replayed messages go out through a Jabber account instead of straight to
      // the plug-in, and no count of sent messages is printed.
      if (command.viaXmpp) {
        if (!SendThroughJabber(host, command, lexovar::xmpp::ReadMessagesForXmpp(command.input, std::cerr)))
          status = EXIT_FAILURE;
        break;
      }
      const size_t sent = lexovar::host::ReplayMessages(host, command.input, std::cerr);
      std::cout << "Sent " << sent << " messages from " << command.input << ".\n";
      break;
    }
    case HostCommand::Mode::ImportHistory:
    case HostCommand::Mode::ImportText:
    case HostCommand::Mode::ImportTelegram:
    case HostCommand::Mode::ImportWhatsApp:
    case HostCommand::Mode::ImportAny: {
      using lexovar::host::ImportOutcome;
      const ImportOutcome outcome =
          lexovar::host::ImportHistory(host, ImportSource(command.mode), command.input, {command.me, command.countAgain},
                                       std::cout, isatty(STDOUT_FILENO) != 0);
      if (outcome == ImportOutcome::UserNeeded) {
        std::cerr << "lexovar-host: the export does not say which sender you are: give one of the senders above with --me NAME"
                  << (command.me.empty() ? "" : " (\"" + NamesListed(command.me) + "\" is none of them)") << ".\n";
        // Status 2 is also what a bad command line returns.
        status = 2;
      } else if (outcome == ImportOutcome::Unfinished) {
        std::cerr << "The import of " << command.input << " did not finish.\n";
        status = EXIT_FAILURE;
      } else if (outcome == ImportOutcome::ReadInPart) {
        std::cerr << "The import of " << command.input
                  << " finished, but damaged files were read only in part (see above); what was read is counted.\n";
        status = ImportReadInPartStatus;
      }
      break;
    }
    case HostCommand::Mode::Insights:
      if (!lexovar::host::PrintInsights(host, command, std::cout, std::cerr)) status = EXIT_FAILURE;
      break;
    case HostCommand::Mode::Timeline:
      if (!lexovar::host::PrintTimeline(host, command, std::cout, std::cerr)) status = EXIT_FAILURE;
      break;
    case HostCommand::Mode::SendJabber:
      // A single message is built from the recipient and the text, with the text turned from UTF-8
      // into UTF-16.
      if (!SendThroughJabber(host, command, {{command.sendTo, {}, lexovar::Utf8ToUtf16OrEmpty(command.sendText), false}}))
        status = EXIT_FAILURE;
      break;
    case HostCommand::Mode::ExportCsv:
      if (!lexovar::host::ExportCsv(host, command, std::cout, std::cerr)) status = EXIT_FAILURE;
      break;
    case HostCommand::Mode::Report:
      if (!lexovar::host::WriteReport(host, command, std::cerr)) status = EXIT_FAILURE;
      break;
    case HostCommand::Mode::UndoLastImport:
      if (!lexovar::host::UndoLastImport(host, std::cout, std::cerr)) status = EXIT_FAILURE;
      break;
    default:
      break;
  }
  // Counts are saved even when the mode itself failed. A failed save turns any status, 2 and 3
  // included, into EXIT_FAILURE.
  if (CountsWords(command.mode) && !lexovar::host::SaveCounts(host, std::cerr)) status = EXIT_FAILURE;
  // No words listed after an import that stopped to ask who the user is.
  if (command.top > 0 && status != 2 && !lexovar::host::PrintMostUsedWords(host, command.top, command.from, command.to, std::cout, std::cerr)) {
    status = EXIT_FAILURE;
  }
  // Deferred deletions run after Shutdown and before Unload, so objects the plug-in left for
  // deletion are destroyed while its code is still loaded.
  host.Shutdown();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  host.Unload();
  return status;
}

int RunHeadless(const HostCommand& command, int argc, char** argv) {
  const lexovar::ProfilePaths paths(command.profile);
  // Adding a Jabber account needs neither Qt nor the plug-in, so it returns before either is set
  // up.
  if (command.mode == HostCommand::Mode::AddJabberAccount) {
    AddJabberAccount(command);
    return EXIT_SUCCESS;
  }
  UseOffscreenWithoutDisplay();
  // The plug-in's Qt windows need an application object even in a headless run. It lives until
  // RunWithPlugin has unloaded the plug-in.
  QApplication application(argc, argv);
  std::vector<std::string> problems;
  // Problems with the language file are printed, and the run goes on with the language
  // LoadLanguage returned.
  lexovar::host::PluginHost host(paths, lexovar::host::LoadLanguage(paths.LanguageFile(), problems));
  PrintProblems(problems);
  return RunWithPlugin(command, host);
}

int RunWindow(const HostCommand& command, int argc, char** argv) {
  QApplication application(argc, argv);
  // Closing the last window does not end the program. Only the main window's Finished signal quits
  // it.
  application.setQuitOnLastWindowClosed(false);
  lexovar::host::MainWindow window(command.profile);
  // With a queued connection, quit is called from the event loop after the code that emitted
  // Finished has returned.
  QObject::connect(&window, &lexovar::host::MainWindow::Finished, &application, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  window.show();
  // Start loads the plug-in and reopens the last session's conversations once the main window is
  // on screen.
  window.Start();
  return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
  HostCommand command;
  try {
    // argv[0] is skipped. A bad argument throws std::invalid_argument, which ends the run with
    // status 2 and the usage text.
    command = lexovar::host::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::invalid_argument& error) {
    std::cerr << "lexovar-host: " << error.what() << "\n\n" << lexovar::host::UsageText();
    return 2;
  }
  // Help and version are answered before the profile is prepared, so they touch no profile files.
  if (command.mode == HostCommand::Mode::Help) {
    std::cout << lexovar::host::UsageText();
    return EXIT_SUCCESS;
  }
  if (command.mode == HostCommand::Mode::Version) {
    std::cout << "lexovar-host " LEXOVAR_VERSION "\n";
    return EXIT_SUCCESS;
  }
  try {
    // An exception from preparing the profile, or from either run, is printed as one line and ends
    // the run with EXIT_FAILURE.
    command.profile = PreparedProfile(command);
    if (command.mode == HostCommand::Mode::Window) return RunWindow(command, argc, argv);
    return RunHeadless(command, argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "lexovar-host: " << error.what() << "\n";
    return EXIT_FAILURE;
  }
}
