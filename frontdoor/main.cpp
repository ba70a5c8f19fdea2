// lexovar: the front door. Opens a profile (the default one, or --profile DIR), loads the plug-in
// as any host does and shows what it has counted; imports start from here too.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMessageBox>
#include <QStandardPaths>

#include "frontdoor/front_door_window.h"
#include "host/installed_plugin.h"
#include "host/language_file.h"
#include "host/plugin_host.h"

namespace {

// Printed to standard output for --help and, with exit code 2, to standard error after an unknown
// option or --open value.
constexpr char Usage[] =
    "Usage: lexovar [--profile DIR] [--open WINDOW] [FILE...]\n"
    "Shows the words you wrote, counted by Lexovar II, and imports Telegram and WhatsApp exports\n"
    "and old histories (the FILEs given, or dropped on the window).\n"
    "  --profile DIR  the profile folder (default: $XDG_DATA_HOME/lexovar/default)\n"
    "  --open WINDOW  also opens statistics, insights or report on all your words\n"
    "  --help         this text\n"
    "  --version      the version\n";

// Filled by main from the command line before the QApplication exists; imports hold absolute
// paths.
struct Arguments {
  std::string profile;
  QStringList imports;
  intptr_t openWindow = 0;  // a PluginWindowKind; 0 for none
};

// The messenger beside this program when installed, or in the build tree's host folder.
QString MessengerProgram() {
  // Candidates are tried in order, beside the program and then ../host beside it; the first
  // executable one is returned with links and '..' resolved. Failing both, PATH is searched, and
  // an empty string comes back when nothing is found, which OpenMessenger reports as missing.
  const QDir here(QCoreApplication::applicationDirPath());
  for (const QString& candidate : {here.filePath(QStringLiteral("lexovar-host")), here.filePath(QStringLiteral("../host/lexovar-host"))})
    if (QFileInfo(candidate).isExecutable()) return QFileInfo(candidate).canonicalFilePath();
  return QStandardPaths::findExecutable(QStringLiteral("lexovar-host"));
}

int Run(const Arguments& arguments, int argc, char** argv) {
  // The QApplication is made before anything else, since QIcon and the message boxes need it;
  // problems found while preparing the profile or reading its language file are only printed, and
  // the start goes on.
  QApplication application(argc, argv);
  std::vector<std::string> problems;
  const std::string profile = lexovar::host::PreparedProfile(arguments.profile, problems);
  const lexovar::ProfilePaths paths(profile);
  const auto language = lexovar::host::LoadLanguage(paths.LanguageFile(), problems);
  for (const auto& problem : problems) std::cerr << "lexovar: " << problem << "\n";
  // The plug-in's own icon stands for the program too.
  application.setWindowIcon(QIcon(QString::fromStdString(paths.PluginFolder() + "main.ico")));
  lexovar::host::PluginHost host(paths, language);
  try {
    // If the plug-in cannot start, the front door is never shown: the reason goes to standard
    // error and to a message box, and the program exits with failure.
    host.Start();
  } catch (const std::exception& error) {
    const QString text = lexovar::frontdoor::Text(language, lexovar::frontdoor::FrontText::PluginMissing).arg(QString::fromStdString(error.what()));
    std::cerr << "lexovar: " << text.toStdString() << "\n";
    QMessageBox::critical(nullptr, lexovar::frontdoor::Text(language, lexovar::frontdoor::FrontText::Title), text);
    return EXIT_FAILURE;
  }
  return lexovar::frontdoor::RunFrontDoor(host, lexovar::frontdoor::StandardFrontDoorDialogs(),
                                         {language, QString::fromStdString(paths.Root()), MessengerProgram()},
                                         [&](lexovar::frontdoor::FrontDoorWindow& window) {
                                           // Import starts the first path at once, before the
                                           // event loop runs; the rest wait for the plug-in's
                                           // counts-changed call.
                                           if (!arguments.imports.isEmpty()) window.Import(arguments.imports);
                                           // The messenger plug-ins' menus open a window directly.
                                           if (arguments.openWindow == PluginWindowKind::Report)
                                             host.OpenPluginWindow(arguments.openWindow, {});
                                           else if (arguments.openWindow != 0)
                                             host.OpenPluginWindow(arguments.openWindow, u"_total");
                                           // The event loop's exit code becomes RunFrontDoor's
                                           // result and so the program's.
                                           return application.exec();
                                         });
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  // Arguments are read left to right: --help and --version exit at once, ignoring the rest;
  // --profile or --open as the last argument, with no value after it, is reported as an unknown
  // option with exit code 2.
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      std::cout << Usage;
      return EXIT_SUCCESS;
    }
    if (argument == "--version") {
      std::cout << "lexovar " LEXOVAR_VERSION "\n";
      return EXIT_SUCCESS;
    }
    if (argument == "--profile" && i + 1 < argc) {
      arguments.profile = argv[++i];
    } else if (argument == "--open" && i + 1 < argc) {
      const std::string window = argv[++i];
      arguments.openWindow = window == "statistics" ? PluginWindowKind::Statistics
                             : window == "insights" ? PluginWindowKind::Insights
                             : window == "report"   ? PluginWindowKind::Report
                                                    : 0;
      if (arguments.openWindow == 0) {
        std::cerr << "lexovar: unknown window " << window << "\n\n" << Usage;
        return 2;
      }
    } else if (argument.starts_with("-")) {
      std::cerr << "lexovar: unknown option " << argument << "\n\n" << Usage;
      return 2;
    } else {
      // Any other argument is a path to import, decoded with the local 8-bit encoding and made
      // absolute against the current directory.
      arguments.imports << QFileInfo(QString::fromLocal8Bit(argument.c_str())).absoluteFilePath();
    }
  }
  try {
    // Exceptions from Run, including any that RunFrontDoor throws again after unloading the
    // plug-in, end here as a message on standard error and exit failure.
    return Run(arguments, argc, argv);
  } catch (const std::exception& error) {
    std::cerr << "lexovar: " << error.what() << "\n";
    return EXIT_FAILURE;
  }
}
