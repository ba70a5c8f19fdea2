// The messenger window offscreen with the built plug-in: a chat, the plug-in's button and menu,
// its statistics window, the language switch and the quit.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "host/main_window.h"
#include "tests/host/host_profile.h"

namespace lexovar::host::test {
namespace {

// Popup menus are top-level widgets, so the first visible QMenu among them is the one that just
// opened.
QMenu* VisibleMenu() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu != nullptr && menu->isVisible()) return menu;
  }
  return nullptr;
}

QStringList Captions(const QMenu* menu) {
  QStringList captions;
  for (const QAction* action : menu->actions()) captions << action->text();
  return captions;
}

// Clicks the plug-in's button and hands its popup menu to `choose` (the menu may run modal or not).
void WithPluginMenu(QAction* button, const std::function<void(QMenu*)>& choose) {
  // The flag makes `choose` run only once, however often the timer fires while the menu stays
  // open.
  bool chosen = false;
  QTimer poll;
  // A timer reaches the menu even when trigger() does not return until the menu closes, because
  // its timeouts run inside that menu's event loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QMenu* menu = VisibleMenu();
    if (menu == nullptr || chosen) return;
    chosen = true;
    choose(menu);
  });
  poll.start(10);
  button->trigger();
  // The loop waits up to 300 × 10 ms, about three seconds, for the menu to appear.
  for (int i = 0; i < 300 && !chosen; ++i) QTest::qWait(10);
  ASSERT_TRUE(chosen) << "the plug-in's menu did not open";
  // These 50 ms let the chosen item's effects settle before the caller checks them.
  QTest::qWait(50);
}

// The top-level window that holds a control of this name, or null.
QWidget* WindowWith(const char* control) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    // findChild searches every level below the window by object name.
    if (widget->findChild<QWidget*>(control) != nullptr) return widget;
  }
  return nullptr;
}

// The count that the table shows beside a word, or -1.
int ShownCount(const QAbstractItemModel& model, const QString& word) {
  for (int row = 0; row < model.rowCount(); ++row) {
    // Every column except the last is compared with the word, and the count is read from the cell
    // to the right of the match.
    for (int column = 0; column + 1 < model.columnCount(); ++column) {
      if (model.index(row, column).data().toString() == word) return model.index(row, column + 1).data().toInt();
    }
  }
  return -1;
}

// Types the lines with Shift+Enter between them, then Enter sends.
void Send(ConversationWindow* chat, const QStringList& lines) {
  auto* input = chat->findChild<QPlainTextEdit*>("messageInput");
  ASSERT_NE(input, nullptr);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    // Shift+Enter inserts a line break without sending the message.
    if (i > 0) QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(input, lines[i]);
  }
  QTest::keyClick(input, Qt::Key_Return);
  // The input is empty afterwards only if Enter sent the message.
  EXPECT_TRUE(input->toPlainText().isEmpty());
}

TEST(HostWindow, ChatCountsWordsThatTheStatisticsWindowShowsAndQuitSaves) {
  const std::string reason = MissingPluginReason();
  // When the plug-in is not built, the test is skipped, not failed.
  if (!reason.empty()) GTEST_SKIP() << reason;
  HostProfile profile;
  profile.WriteAccounts("account\tICQ\t100\tMe\ncontact\t200\tBoris\nroom\tlexovar\n");
  MainWindow window(profile.Path());
  window.show();
  window.Start();
  ASSERT_TRUE(window.Host().IsRunning());

  // The words from the three lines sent to this chat, "Hello world, hello", "world" and "peace",
  // give Hello=2, World=2 and Peace=1. Both "Hello" and "hello" count as one word, shown
  // capitalised.
  ConversationWindow* chat = window.OpenChat(0, 0);
  Send(chat, {"Hello world, hello"});
  Send(chat, {"world", "peace"});
  EXPECT_TRUE(chat->findChild<QPlainTextEdit*>("historyView")->toPlainText().contains("world\npeace"));
  Send(window.OpenConference(u"lexovar"), {"conference words"});

  auto* button = chat->findChild<QAction*>("pluginButton");
  ASSERT_NE(button, nullptr) << "the plug-in's button is not in the chat's tool bar";
  QStringList englishCaptions;
  WithPluginMenu(button, [&](QMenu* menu) {
    englishCaptions = Captions(menu);
    // The first menu item opens the statistics window.
    menu->actions().first()->trigger();
    menu->hide();
  });
  QWidget* statistics = WindowWith("lvStat");
  ASSERT_TRUE(statistics != nullptr && statistics->isVisible()) << "no statistics window";
  auto* table = statistics->findChild<QTableView*>("lvStat");
  ASSERT_NE(table->model(), nullptr);
  EXPECT_EQ(ShownCount(*table->model(), "Hello"), 2);
  EXPECT_EQ(ShownCount(*table->model(), "World"), 2);
  EXPECT_EQ(ShownCount(*table->model(), "Peace"), 1);
  // The conference words are kept apart from this chat and are not in its table.
  EXPECT_EQ(ShownCount(*table->model(), "Conference"), -1) << "the chat's own words only";
  table->window()->close();

  // The language switch renames both the host's menus and the plug-in's menu items.
  window.findChild<QAction*>("actionLanguageRussian")->trigger();
  EXPECT_EQ(window.findChild<QMenu*>("menuMessenger")->title(), "&Мессенджер");
  WithPluginMenu(button, [&](QMenu* menu) {
    const QStringList russian = Captions(menu);
    EXPECT_TRUE(russian.contains("Настройки")) << "the host's text 42 names the options item";
    EXPECT_NE(russian.first(), englishCaptions.first()) << "the statistics item follows the language";
    menu->hide();
  });

  window.findChild<QAction*>("actionPluginOptions")->trigger();
  QWidget* options = WindowWith("cbNumbers");
  ASSERT_TRUE(options != nullptr && options->isVisible()) << "Plugins > Lexovar II options opens no window";
  window.findChild<QAction*>("actionHidePluginWindows")->trigger();
  EXPECT_FALSE(options->isVisible());
  window.findChild<QAction*>("actionRestorePluginWindows")->trigger();
  EXPECT_TRUE(options->isVisible());

  // Quitting stops the plug-in. Its store files hold words sorted with their counts on CRLF lines,
  // and the language choice is saved too.
  window.findChild<QAction*>("actionQuit")->trigger();
  EXPECT_FALSE(window.Host().IsRunning());
  EXPECT_EQ(profile.StoreFile("ICQ", "200 - Boris"), u"Hello=2\r\nPeace=1\r\nWorld=2\r\n");
  EXPECT_EQ(profile.StoreFile("Conference", "lexovar"), u"Conference=1\r\nWords=1\r\n");
  EXPECT_EQ(lexovar::test::ReadBytes(profile.Path() + "host/language"), "Russian\n");
}

QStringList OpenConversationTitles() {
  QStringList titles;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (qobject_cast<ConversationWindow*>(widget) != nullptr && widget->isVisible()) titles << widget->windowTitle();
  }
  titles.sort();
  return titles;
}

// Without a plug-in in the profile, the host still remembers which conversations were open and a
// new window reopens them.
TEST(HostWindow, ReopensTheConversationsOfTheLastSessionWithoutThePlugin) {
  lexovar::test::TemporaryFolder profile;
  lexovar::test::WriteBytes(profile.Path() + "host/accounts",
                            "account\tICQ\t100\tMe\ncontact\t200\tBoris\ncontact\t300\tAnna\nroom\tlexovar\n");
  QStringList titles;
  {
    MainWindow window(profile.Path());
    window.Start();
    EXPECT_FALSE(window.Host().IsRunning()) << "no plug-in in this profile";
    window.OpenChat(0, 1);
    window.OpenConference(u"lexovar");
    titles = OpenConversationTitles();
    window.Quit();
  }
  // This wait lets pending events run so that the closed windows are gone before the check.
  QTest::qWait(20);
  ASSERT_TRUE(OpenConversationTitles().isEmpty()) << "quitting closes the conversations";
  MainWindow window(profile.Path());
  window.Start();
  EXPECT_EQ(OpenConversationTitles(), titles);
  // The two reopened conversations are the chat with Anna and the lexovar conference.
  EXPECT_EQ(titles.size(), 2);
  window.Quit();
}

}  // namespace
}  // namespace lexovar::host::test
