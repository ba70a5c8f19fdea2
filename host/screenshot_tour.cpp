// lexovar-screenshots --profile DIR --history FOLDER --out DIR
// Walks through the messenger and every window of the plug-in on a demo profile and saves a
// picture of each, for the README. scripts/screenshots.sh runs it under Xvfb.
#include <cstdlib>
#include <functional>
#include <iostream>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

#include "host/main_window.h"

namespace {

using lexovar::host::ConversationWindow;
using lexovar::host::HostLanguage;
using lexovar::host::MainWindow;

QString OutputFolder;
bool ImportAsked = false;  // the import's closing question came and was answered

void Pause(int milliseconds) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < milliseconds) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

void Save(QWidget* widget, const QString& name) {
  if (widget == nullptr) {
    std::cerr << "lexovar-screenshots: nothing to take for " << name.toStdString() << "\n";
    std::exit(EXIT_FAILURE);
  }
  Pause(150);
  const QString path = OutputFolder + "/" + name;
  if (!widget->grab().save(path)) std::cerr << "lexovar-screenshots: cannot write " << path.toStdString() << "\n";
  std::cout << path.toStdString() << "\n";
}

// The chat with the plug-in's menu open under its button, as the user sees it.
void SaveChatWithMenu(ConversationWindow* chat, QAction* button, QMenu* menu, const QString& name) {
  Pause(150);
  QPixmap picture = chat->grab();
  auto* toolBar = chat->findChild<QToolBar*>("conversationToolBar");
  const QWidget* buttonWidget = toolBar->widgetForAction(button);
  const QPoint under = buttonWidget->mapTo(chat, QPoint(buttonWidget->width() / 2, buttonWidget->height()));
  QPainter painter(&picture);
  painter.drawPixmap(under, menu->grab());
  painter.end();
  const QString path = OutputFolder + "/" + name;
  if (!picture.save(path)) std::cerr << "lexovar-screenshots: cannot write " << path.toStdString() << "\n";
  std::cout << path.toStdString() << "\n";
}

// The visible top-level widget that `matches`, waiting up to five seconds for it.
QWidget* WaitForWindow(const std::function<bool(QWidget*)>& matches) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < 5000) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->isVisible() && matches(widget)) return widget;
    }
    QApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return nullptr;
}

QWidget* WindowWithChild(const char* child) {
  return WaitForWindow([child](QWidget* widget) { return widget->findChild<QObject*>(child) != nullptr; });
}

QMenu* PluginMenu(QAction* button) {
  QTimer::singleShot(0, button, &QAction::trigger);
  return qobject_cast<QMenu*>(WaitForWindow([](QWidget* widget) { return qobject_cast<QMenu*>(widget) != nullptr; }));
}

// Triggers a menu item after the menu has closed, as a click does; whatever modal dialog it opens
// is answered by the auto-answer timer.
void Choose(QMenu* menu, QAction* item) {
  menu->hide();
  QTimer::singleShot(0, item, &QAction::trigger);
  Pause(200);
}

// Answers the plug-in's questions while the tour runs: the import's folder dialog gets the demo
// history, the question whether to save the import log gets "No".
void AnswerDialogs(const QString& historyFolder) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [historyFolder] {
    // Taking a picture lets events run, and with them this timer again.
    static bool answering = false;
    if (answering) return;
    answering = true;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (!widget->isVisible()) continue;
      if (auto* dialog = qobject_cast<QFileDialog*>(widget)) {
        const QFileInfo folder(historyFolder);
        dialog->setDirectory(folder.absolutePath());
        dialog->selectFile(folder.fileName());
        // The folder mode takes what its name field says; Qt's own dialog names that field so.
        if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) name->setText(folder.fileName());
        Save(dialog, "import-folder.png");
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
      } else if (auto* box = qobject_cast<QMessageBox*>(widget)) {
        Save(box, "import-question.png");
        QMetaObject::invokeMethod(box, "reject", Qt::QueuedConnection);
        ImportAsked = true;
      }
    }
    answering = false;
  });
  timer->start(100);
}

void Send(ConversationWindow* chat, const QString& text) {
  chat->findChild<QPlainTextEdit*>("messageInput")->setPlainText(text);
  chat->SendInput();
}

// The insights of the chat's account after the import: the richness page, and in English the charts.
void SaveInsights(QAction* button, const QString& language) {
  QMenu* menu = PluginMenu(button);
  Choose(menu, menu->actions().at(1));
  QWidget* insights = WindowWithChild("tblRichness");
  insights->resize(900, 600);
  Pause(1000);
  Save(insights, "insights-" + language + ".png");
  if (language == "en") {
    insights->findChild<QTabWidget*>("pgInsights")->setCurrentIndex(2);
    Save(insights, "insights-charts-en.png");
  }
  // The key words with word forms grouped; the box is cleared again, as the settings keep it.
  auto* forms = insights->findChild<QCheckBox*>("chkGroupForms");
  forms->click();
  Pause(1000);
  insights->findChild<QTabWidget*>("pgInsights")->setCurrentIndex(1);
  Save(insights, "insights-families-" + language + ".png");
  forms->click();
  insights->close();
}

void Tour(MainWindow& window, const QString& historyFolder) {
  Save(&window, "host-main.png");
  ConversationWindow* chat = window.OpenChat(0, 0);
  chat->move(window.geometry().topRight() + QPoint(20, 0));
  Send(chat, "Привет! Как дела, как прошли выходные?");
  Send(chat, "I finally finished the report :-)");
  chat->findChild<QPlainTextEdit*>("messageInput")->setPlainText("See you tomorrow at the station");
  Save(chat, "host-chat.png");
  auto* button = chat->findChild<QAction*>("pluginButton");
  if (button == nullptr) {
    std::cerr << "lexovar-screenshots: the plug-in added no button\n";
    std::exit(EXIT_FAILURE);
  }

  QMenu* menu = PluginMenu(button);
  SaveChatWithMenu(chat, button, menu, "host-chat-menu-en.png");
  Choose(menu, menu->actions().at(0));
  QWidget* statistics = WindowWithChild("lvStat");
  Save(statistics, "statistics-en.png");
  statistics->close();

  menu = PluginMenu(button);
  Choose(menu, menu->actions().at(5));
  QWidget* options = WindowWithChild("cbNumbers");
  Save(options, "options.png");
  options->close();

  menu = PluginMenu(button);
  Choose(menu, menu->actions().at(6));
  QWidget* about = WindowWithChild("lblTitle");
  Save(about, "about.png");
  about->close();

  // The report's window with a period from one date to another.
  menu = PluginMenu(button);
  Choose(menu, menu->actions().at(3));
  QWidget* report = WindowWithChild("btnWrite");
  auto* span = report->findChild<QComboBox*>("cmbPeriodSpan");
  span->setCurrentIndex(3);
  emit span->activated(3);
  Pause(300);
  Save(report, "report-window.png");
  report->close();

  AnswerDialogs(historyFolder);
  menu = PluginMenu(button);
  Choose(menu, menu->actions().at(2)->menu()->actions().at(0));
  QWidget* import = WaitForWindow([](QWidget* widget) { return widget->objectName() == "TImportForm"; });
  if (import != nullptr) QTimer::singleShot(0, import->findChild<QPushButton*>("btnOk"), &QPushButton::click);
  for (int waited = 0; waited < 30000 && !ImportAsked; waited += 100) Pause(100);
  Save(import, "import.png");
  import->close();
  SaveInsights(button, "en");

  window.SetLanguage(HostLanguage::Russian);
  Save(&window, "host-main-ru.png");
  menu = PluginMenu(button);
  SaveChatWithMenu(chat, button, menu, "host-chat-menu-ru.png");
  Choose(menu, menu->actions().at(0));
  statistics = WindowWithChild("lvStat");
  Save(statistics, "statistics-ru.png");
  auto* forms = statistics->findChild<QCheckBox*>("chkGroupForms");
  forms->click();
  Save(statistics, "statistics-families-ru.png");
  forms->click();
  statistics->close();
  SaveInsights(button, "ru");
  window.SetLanguage(HostLanguage::English);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = application.arguments();
  const auto value = [&arguments](const QString& option) {
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
  };
  const QString profile = value("--profile");
  const QString history = value("--history");
  OutputFolder = value("--out");
  if (profile.isEmpty() || history.isEmpty() || OutputFolder.isEmpty()) {
    std::cerr << "usage: lexovar-screenshots --profile DIR --history FOLDER --out DIR\n";
    return 2;
  }
  QDir().mkpath(OutputFolder);
  MainWindow window(profile.toStdString());
  window.show();
  window.Start();
  if (!window.Host().IsRunning()) return EXIT_FAILURE;
  Tour(window, QDir(history).absolutePath());
  window.Quit();
  return EXIT_SUCCESS;
}
