// lexovar-front-door-screenshots --profile DIR --out DIR
// Takes the README's pictures of the front door on a demo profile, in English and in Russian,
// and of its first-run guide on an empty profile. scripts/screenshots.sh runs it under Xvfb.
#include <cstdlib>
#include <iostream>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QTableView>
#include <QTemporaryDir>

#include "frontdoor/front_door_window.h"
#include "host/installed_plugin.h"

namespace {

using lexovar::host::HostLanguage;

class NoDialogs final : public lexovar::frontdoor::IFrontDoorDialogs {
 public:
  QString ChooseImportPath(QWidget*, bool, const QString&, const QString&) override { return {}; }
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
};

void Pause(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The front door on `profile` (its plug-in laid out there), saved as `name`; `chosenRow` picks
// an account of the list.
bool Take(const std::string& profile, HostLanguage language, const QString& path, int chosenRow) {
  lexovar::host::PluginHost host{lexovar::ProfilePaths(profile), language};
  host.Start();
  NoDialogs dialogs;
  return lexovar::frontdoor::RunFrontDoor(
             host, dialogs, {language, QString::fromStdString(profile), {}}, [&](lexovar::frontdoor::FrontDoorWindow& window) {
               auto* list = window.findChild<QTableView*>("accountList");
               if (chosenRow > 0 && list->model()->rowCount() > chosenRow) list->setCurrentIndex(list->model()->index(chosenRow, 0));
               Pause(300);
               const bool saved = window.grab().save(path);
               std::cout << path.toStdString() << "\n";
               return saved ? 1 : 0;
             }) == 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  const qsizetype profileAt = arguments.indexOf("--profile"), outAt = arguments.indexOf("--out");
  if (profileAt < 0 || outAt < 0 || profileAt + 1 >= arguments.size() || outAt + 1 >= arguments.size()) {
    std::cerr << "Usage: lexovar-front-door-screenshots --profile DIR --out DIR\n";
    return 2;
  }
  const std::string profile = arguments[profileAt + 1].toStdString();
  const QDir out(arguments[outAt + 1]);
  const std::string plugin = lexovar::ProfilePaths(profile).PluginFolder();
  application.setWindowIcon(QIcon(QString::fromStdString(plugin + "main.ico")));
  QTemporaryDir empty;
  const std::string emptyProfile = empty.path().toStdString() + "/";
  lexovar::host::RefreshPluginCopy(plugin, lexovar::ProfilePaths(emptyProfile).PluginFolder());
  QDir(QString::fromStdString(emptyProfile + "Plugins/LexovarII/base")).removeRecursively();
  const bool taken = Take(profile, HostLanguage::English, out.filePath("front-door-en.png"), 2) &&
                     Take(profile, HostLanguage::Russian, out.filePath("front-door-ru.png"), 0) &&
                     Take(emptyProfile, HostLanguage::English, out.filePath("front-door-guide-en.png"), 0);
  return taken ? EXIT_SUCCESS : EXIT_FAILURE;
}
