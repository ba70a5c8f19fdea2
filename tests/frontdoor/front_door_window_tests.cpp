// The front door offscreen with the built plug-in: the accounts list, the figures, the buttons
// that open the plug-in's windows, imports by drop and by button, and the first-run guide, in
// both languages.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include "frontdoor/front_door_window.h"
#include "tests/host/host_profile.h"

namespace lexovar::frontdoor {
namespace {

using host::HostLanguage;
using host::test::HostProfile;
using host::test::MissingPluginReason;

// Records what the window asks for instead of opening dialogs: each file chooser returns
// pathToGive, which is empty until a test sets it.
class FakeDialogs final : public IFrontDoorDialogs {
 public:
  QString ChooseImportPath(QWidget*, bool folder, const QString&, const QString&) override {
    // Tests read this to tell whether the folder chooser or the file chooser was asked for.
    askedForFolder = folder;
    return pathToGive;
  }
  // Keeps every message text in order, so tests can count complaints and read them.
  void ShowMessage(QWidget*, const QString&, const QString& text) override { messages << text; }

  QString pathToGive;
  bool askedForFolder = false;
  QStringList messages;
};

// The profile, its running plug-in and the front door on it.
struct FrontDoor {
  // `ledger`: what the import ledger holds before the start.
  explicit FrontDoor(HostLanguage language = HostLanguage::English, const std::string& ledger = {})
      : host(ProfilePaths(profile.Path()), language) {
    // Written before Start so that the plug-in finds the ledger when it starts.
    if (!ledger.empty()) lexovar::test::WriteBytes(profile.PluginFolder() + "base/counted.txt", ledger);
    host.Start();
  }
  FrontDoorWindow& Open() {
    // The window is built only here, so words can be counted before it first reads the accounts.
    window = std::make_unique<FrontDoorWindow>(host, dialogs, FrontDoorSetup{host.Language(), QString::fromStdString(profile.Path()), {}});
    window->show();
    return *window;
  }
  void Chat(const char16_t* id, const char16_t* name, const std::u16string& text) {
    host.SendMessage(host::Conversation{false, u"ICQ", id, name, {}, 0}, text);
  }
  template <typename Control>
  Control* Find(const char* name) const {
    // Returns null when no child has that name; Open must have been called first, because window
    // is dereferenced.
    return window->findChild<Control*>(QString::fromLatin1(name));
  }
  // The accounts column as shown, top to bottom.
  QStringList ShownAccounts() const {
    const QAbstractItemModel* model = Find<QTableView>("accountList")->model();
    QStringList names;
    for (int row = 0; row < model->rowCount(); ++row) names << model->index(row, 0).data().toString();
    return names;
  }
  QString Shown(int row, int column) const {
    return Find<QTableView>("accountList")->model()->index(row, column).data().toString();
  }
  // Drops the files on the window as a file manager does, and waits for the import to end.
  bool Drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    // The spy is attached before the events are sent; Drop returns whether AccountsShown arrived
    // within ten seconds.
    QSignalSpy shown(window.get(), &FrontDoorWindow::AccountsShown);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    // As with a file manager, a drop only follows an accepted drag enter; a refused enter means
    // the window would not take these URLs.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    return shown.wait(10000);
  }
  // Finds a visible top-level window other than the front door that holds the named control, i.e.
  // the plug-in's window that was opened.
  QWidget* PluginWindowWith(const char* control) const {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget != window.get() && widget->isVisible() && widget->findChild<QWidget*>(control) != nullptr) return widget;
    return nullptr;
  }

  // profile comes before host so that host's initializer can use the profile path.
  HostProfile profile;
  host::PluginHost host;
  FakeDialogs dialogs;
  // Declared last, so the window is destroyed before host and profile.
  std::unique_ptr<FrontDoorWindow> window;
};

// Skips the test when the built plug-in is unavailable; do/while(false) makes the macro a single
// statement.
#define SKIP_WITHOUT_PLUGIN()                                  \
  do {                                                         \
    const std::string reason = MissingPluginReason();          \
    if (!reason.empty()) GTEST_SKIP() << reason;               \
  } while (false)

TEST(FrontDoor, AnEmptyProfileShowsTheFirstRunGuideInTheHostsLanguage) {
  SKIP_WITHOUT_PLUGIN();
  for (const auto& [language, title, guide] :
       {std::tuple{HostLanguage::English, "Lexovar — your words", "Machine-readable JSON"},
        std::tuple{HostLanguage::Russian, "Lexovar — ваши слова", "Экспорт чата"}}) {
    FrontDoor door(language);
    FrontDoorWindow& window = door.Open();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8(title));
    auto* shownGuide = door.Find<QLabel>("firstRunGuide");
    ASSERT_NE(shownGuide, nullptr);
    EXPECT_TRUE(shownGuide->isVisible());
    EXPECT_TRUE(shownGuide->text().contains(QString::fromUtf8(guide)));
    // With no counted words the guide takes the place of the list and no account is chosen.
    EXPECT_FALSE(door.Find<QTableView>("accountList")->isVisible());
    EXPECT_TRUE(window.ChosenAccount().isEmpty());
  }
}

TEST(FrontDoor, ListsEveryAccountWithAllAccountsFirstWhateverTheOrderOrSearch) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door(HostLanguage::Russian);
  door.Chat(u"200", u"Boris", u"one two three four five six");
  door.Chat(u"300", u"Anna", u"alpha beta alpha");
  FrontDoorWindow& window = door.Open();
  EXPECT_TRUE(door.Find<QTableView>("accountList")->isVisible());
  // Boris has 6 words and Anna 3, so Boris comes first; All accounts holds 6 + 3 = 9 words, 6 + 2
  // = 8 of them distinct.
  EXPECT_EQ(door.ShownAccounts(), (QStringList{"Все аккаунты", "200 - Boris (ICQ)", "300 - Anna (ICQ)"}))
      << "most words first";
  EXPECT_EQ(door.Shown(0, 1), "9");
  EXPECT_EQ(door.Shown(0, 2), "8") << "distinct words";
  EXPECT_EQ(door.Shown(2, 2), "2");
  // Column 3 is the last-saved time; nothing has been saved yet because the plug-in has not shut
  // down.
  EXPECT_EQ(door.Shown(1, 3), "ещё не сохранено") << "nothing saved yet";

  auto* table = door.Find<QTableView>("accountList");
  // Ascending by word count puts Anna (3) before Boris (6), but All accounts stays on the top row.
  table->sortByColumn(1, Qt::AscendingOrder);
  EXPECT_EQ(door.ShownAccounts().first(), "Все аккаунты");
  EXPECT_EQ(door.ShownAccounts()[1], "300 - Anna (ICQ)");
  table->sortByColumn(0, Qt::DescendingOrder);
  EXPECT_EQ(door.ShownAccounts().first(), "Все аккаунты");
  // The lower-case "anna" still matches "Anna", and All accounts stays in the filtered list.
  door.Find<QLineEdit>("accountSearch")->setText("anna");
  EXPECT_EQ(door.ShownAccounts(), (QStringList{"Все аккаунты", "300 - Anna (ICQ)"}));

  EXPECT_EQ(window.ChosenAccount(), "_total") << "All accounts is chosen at first";
  EXPECT_EQ(door.Find<QLabel>("figure_words")->text(), "9");
  // After the search, row 1 is Anna, so the figures switch to her account.
  table->setCurrentIndex(table->model()->index(1, 0));
  EXPECT_EQ(window.ChosenAccount(), "ICQ/300 - Anna");
  EXPECT_EQ(door.Find<QLabel>("figure_words")->text(), "3");
  EXPECT_EQ(door.Find<QLabel>("figure_distinct")->text(), "2");
  // Distinct words over words: 2 / 3, shown to three places as 0.667.
  EXPECT_EQ(door.Find<QLabel>("figure_ttr")->text(), "0.667");
}

TEST(FrontDoor, ShowsWhenEachAccountWasLastSaved) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door;
  door.Chat(u"200", u"Boris", u"saved words");
  // Shutting down, unloading and restarting saves Boris's store to disk, while Anna's words are
  // then counted only in memory.
  door.host.Shutdown();
  door.host.Unload();
  door.host.Start();
  door.Chat(u"300", u"Anna", u"new words");
  door.Open();
  // The stamp looks like 2000-01-02 03:04:05.
  const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
  EXPECT_TRUE(stamp.match(door.Shown(door.ShownAccounts().indexOf("200 - Boris (ICQ)"), 3)).hasMatch());
  EXPECT_EQ(door.Shown(door.ShownAccounts().indexOf("300 - Anna (ICQ)"), 3), "not saved yet");
}

TEST(FrontDoor, ButtonsOpenThePluginsWindowsOnTheChosenAccount) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door;
  door.Chat(u"200", u"Boris", u"one two three");
  door.Chat(u"300", u"Anna", u"alpha beta alpha");
  door.Open();
  auto* table = door.Find<QTableView>("accountList");
  // Looks up the row by its shown text, because rows are ordered by word count.
  table->setCurrentIndex(table->model()->index(door.ShownAccounts().indexOf("300 - Anna (ICQ)"), 0));

  door.Find<QPushButton>("statisticsButton")->click();
  QWidget* statistics = door.PluginWindowWith("lvStat");
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(statistics->findChild<QComboBox*>("cmbAccount")->currentText(), "300 - Anna");
  // Anna's words "alpha beta alpha" make 2 distinct rows.
  EXPECT_EQ(statistics->findChild<QTableView*>("lvStat")->model()->rowCount(), 2);

  door.Find<QPushButton>("insightsButton")->click();
  QWidget* insights = door.PluginWindowWith("tblRichness");
  ASSERT_NE(insights, nullptr);
  EXPECT_EQ(insights->findChild<QComboBox*>("cmbAccount")->currentText(), "300 - Anna");
  // A second click after changing the choice must show the newly chosen account in the insights
  // window.
  table->setCurrentIndex(table->model()->index(door.ShownAccounts().indexOf("200 - Boris (ICQ)"), 0));
  door.Find<QPushButton>("insightsButton")->click();
  insights = door.PluginWindowWith("tblRichness");
  ASSERT_NE(insights, nullptr);
  EXPECT_EQ(insights->findChild<QComboBox*>("cmbAccount")->currentText(), "200 - Boris") << "follows the new choice";
  // Closes the plug-in's windows so that later lookups through topLevelWidgets do not find them.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != door.window.get()) widget->close();
}

// A plug-in that cannot save its options on the way out is still shut down, and the failure
// reaches the caller (the program's exit status) once the plug-in is let go.
TEST(FrontDoor, RunningEndsWithThePluginShutDownAndTellsWhenItsOptionsCannotBeSaved) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door;
  door.Chat(u"300", u"Anna", u"alpha beta alpha");
  const std::string options = ProfilePaths(door.profile.Path()).OptionsFile();
  std::filesystem::remove(options);
  // A folder that is not empty sits where the options file belongs, so saving the options fails.
  std::filesystem::create_directories(options + "/in the way");  // no file can take its place
  bool ran = false;
  EXPECT_THROW(RunFrontDoor(door.host, door.dialogs, {HostLanguage::English, QString::fromStdString(door.profile.Path()), {}},
                            [&](FrontDoorWindow& window) {
                              window.findChild<QPushButton*>("statisticsButton")->click();
                              ran = window.isVisible();
                              return 0;
                            }),
               std::runtime_error);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(door.host.IsRunning());
}

// Copies a file of the demo under another name: the kind must come from the content.
QString Renamed(const lexovar::test::TemporaryFolder& folder, const std::string& demoFile, const std::string& name) {
  // copy_file throws if the target exists, so each case needs its own name; the demo folder macro
  // must end in a slash.
  std::filesystem::copy_file(std::string(LEXOVAR_DEMO_DIR) + demoFile, folder.Path() + name);
  return QString::fromStdString(folder.Path() + name);
}

TEST(FrontDoor, ADroppedFileOfEachKindIsImportedAndListed) {
  SKIP_WITHOUT_PLUGIN();
  lexovar::test::TemporaryFolder files;
  const struct {
    std::string demoFile, renamedTo, protocolShown, ledger;
  } cases[] = {
      {"Telegram/result.json", "telegram.txt", "(Telegram)", ""},
      // A chat that does not say who the user is: as after an earlier import that asked.
      {"WhatsApp/WhatsApp Chat - Bob Smith.zip", "bob.dat", "(WhatsApp)", "me whatsapp\tAlex Demo\n"},
      {"TextHistory/200001.txt", "200001.log", "(ICQ)", ""},
      // A history file's protocol is in its name.
      {"History/InfICQ_100000.ysv", "InfICQ_100000.ysv", "(ICQ)", ""},
  };
  for (const auto& kind : cases) {
    SCOPED_TRACE(kind.demoFile);
    // A fresh profile per case, with that case's ledger written before the plug-in starts.
    FrontDoor door(HostLanguage::English, kind.ledger);
    door.Open();
    ASSERT_TRUE(door.Drop({Renamed(files, kind.demoFile, kind.renamedTo)})) << "the list was not shown again";
    // An import that succeeded leaves no message for the user.
    EXPECT_TRUE(door.dialogs.messages.isEmpty()) << door.dialogs.messages.join('\n').toStdString();
    const QStringList accounts = door.ShownAccounts();
    ASSERT_GE(accounts.size(), 2) << "nothing was counted";
    EXPECT_EQ(accounts.first(), "All accounts");
    // Each kind must produce at least one account whose label carries the expected protocol.
    EXPECT_TRUE(accounts.filter(QString::fromStdString(kind.protocolShown)).size() > 0) << accounts.join(", ").toStdString();
    EXPECT_TRUE(door.Find<QTableView>("accountList")->isVisible()) << "the guide gives way to the list";
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (widget != door.window.get()) widget->close();
  }
}

TEST(FrontDoor, AFolderChosenWithTheButtonIsImportedAndWhatNoImportReadsIsSaid) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door;
  door.Open();
  // Relies on LEXOVAR_DEMO_DIR being a string literal ending in a slash.
  door.dialogs.pathToGive = QStringLiteral(LEXOVAR_DEMO_DIR "TextHistory");
  QSignalSpy shown(door.window.get(), &FrontDoorWindow::AccountsShown);
  door.window->findChild<QAction*>("importFolderAction")->trigger();
  EXPECT_TRUE(door.dialogs.askedForFolder);
  ASSERT_TRUE(shown.wait(10000));
  // All accounts plus at least two text histories from the folder.
  EXPECT_GE(door.ShownAccounts().size(), 3) << "every text history of the folder";

  lexovar::test::TemporaryFolder files;
  lexovar::test::WriteBytes(files.Path() + "notes.txt", "Just a note, not a chat.\n");
  door.dialogs.pathToGive = QString::fromStdString(files.Path() + "notes.txt");
  door.window->findChild<QAction*>("importFileAction")->trigger();
  EXPECT_FALSE(door.dialogs.askedForFolder);
  ASSERT_EQ(door.dialogs.messages.size(), 1);
  // A plain note matches no kind of chat, so one message names the file.
  EXPECT_TRUE(door.dialogs.messages[0].contains("notes.txt is not a Telegram export"));
  // A pipe named like a chat is told at once, never opened (it would wait for a writer for ever).
  const std::string pipe = files.Path() + "WhatsApp Chat with Pipe.txt";
  // 0600 lets only the owner read and write the pipe.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  door.dialogs.pathToGive = QString::fromStdString(pipe);
  door.window->findChild<QAction*>("importFileAction")->trigger();
  // The trigger returns with a second message instead of blocking on the pipe.
  ASSERT_EQ(door.dialogs.messages.size(), 2);
  EXPECT_TRUE(door.dialogs.messages[1].contains("Pipe.txt is not a Telegram export"));
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget != door.window.get()) widget->close();
}

// Another program saves into the profile while the front door shows it: the list follows, and
// what the front door's own plug-in counted meanwhile is kept beside it at its save.
TEST(FrontDoor, ShowsWhatAnotherProgramSavesIntoTheProfile) {
  SKIP_WITHOUT_PLUGIN();
  FrontDoor door;
  door.Chat(u"200", u"Boris", u"mine only");
  door.Open();
  lexovar::test::TemporaryFolder files;
  lexovar::test::WriteBytes(files.Path() + "replay.txt", "chat\tICQ\t300\tAnna\tfrom another program\n");
  QSignalSpy shown(door.window.get(), &FrontDoorWindow::AccountsShown);
  QProcess other;
  // A second host process on the same profile replays the line and saves into it before it exits.
  other.start(LEXOVAR_HOST_BINARY, {"--profile", QString::fromStdString(door.profile.Path()), "--replay",
                                    QString::fromStdString(files.Path() + "replay.txt")});
  ASSERT_TRUE(other.waitForFinished(60000));
  ASSERT_EQ(other.exitCode(), 0) << other.readAllStandardError().toStdString();
  // The list follows the disk asynchronously, so this polls up to 100 times 100 ms for Anna to
  // appear.
  for (int i = 0; i < 100 && !door.ShownAccounts().contains("300 - Anna (ICQ)"); ++i) shown.wait(100);
  EXPECT_TRUE(door.ShownAccounts().contains("300 - Anna (ICQ)")) << door.ShownAccounts().join(", ").toStdString();
  // "mine only" (2) plus "from another program" (3) is 5 words.
  EXPECT_EQ(door.Shown(0, 1), "5") << "both programs' words in All accounts";
  // The window goes first; the shutdown then saves this plug-in's counts into the total beside the
  // other program's words.
  door.window.reset();
  door.host.Shutdown();
  EXPECT_EQ(door.profile.StoreFile("None", "_total"), u"Another=1\r\nFrom=1\r\nMine=1\r\nOnly=1\r\nProgram=1\r\n");
}

}  // namespace
}  // namespace lexovar::frontdoor
