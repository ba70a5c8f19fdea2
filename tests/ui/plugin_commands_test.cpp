// The plug-in's commands: the popup menu of its button, the auto-open of the clicked account,
// hiding and restoring windows, the old-host message, and windows closed before a stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "plugin/engine/word_counting.h"
#include "plugin/import/import_window.h"
#include "plugin/insights_ui/insights_window.h"
#include "plugin/ui/spin_edit.h"
#include "plugin/ui/about_window.h"
#include "plugin/store/store_files.h"
#include "plugin/store/word_store.h"
#include "plugin/timeline/calendar.h"
#include "plugin/timeline/timeline_file.h"
#include "plugin/ui/options_window.h"
#include "plugin/ui/report_window.h"
#include "plugin/ui/statistics_window.h"
#include "tests/support/host_harness.h"
#include "tests/support/html_reader.h"
#include "tests/ui/plugin_in_process.h"

namespace lexovar::test {
namespace {

intptr_t Address(const std::u16string& text) { return reinterpret_cast<intptr_t>(text.c_str()); }

class PluginCommands : public ::testing::Test {
 protected:
  void SetUp() override { FHost.Send(HostMessageId::Run); }

  void ChatMessage(const std::u16string& protocol, const std::u16string& id, const std::u16string& name) {
    const std::u16string text = u"some words";
    TChatMessageInfo info{};
    info.ProtoName = protocol.c_str();
    info.AccountId = id.c_str();
    info.AccountName = name.c_str();
    info.MessageText = text.c_str();
    FHost.Send(HostMessageId::ChatMessageSent, reinterpret_cast<intptr_t>(&info));
  }

  void ChatClick(const std::u16string& protocol, const std::u16string& id) {
    FHost.Send(HostMessageId::ChatButtonClicked, 0, Address(id), Address(protocol), 77);
  }

  QStringList MenuCaptions() {
    QStringList captions;
    for (QAction* action : FHost.Plugin().Menu()->actions()) captions << action->text();
    return captions;
  }

  // The statistics window opened from the menu: the protocol and account it shows.
  std::pair<QString, QString> OpenStatistics() {
    FHost.Plugin().Menu()->actions()[0]->trigger();
    TStatisticsForm* form = FHost.Plugin().StatisticsForm();
    return {form->findChild<QComboBox*>("cmbProto")->currentText(),
            form->findChild<QComboBox*>("cmbAccount")->currentText()};
  }

  // A message to "1 - One", a click on its chat and the menu's insights item: the window opened.
  TInsightsForm* OpenInsightsOfOne() {
    ChatMessage(u"ICQ", u"1", u"One");
    FHost.Service().Contacts[u"1"] = u"One";
    ChatClick(u"ICQ", u"1");
    FHost.Plugin().Menu()->hide();
    FHost.Plugin().Menu()->actions()[1]->trigger();
    return FHost.Plugin().InsightsForm();
  }

  // The menu's report item: the report's window.
  TReportForm* OpenReportWindow() {
    FHost.Plugin().Menu()->actions()[3]->trigger();
    return FHost.Plugin().ReportForm();
  }

  TPluginInProcess FHost;
};

TEST_F(PluginCommands, ButtonClickCaptionsTheMenuInTheCurrentLanguageAndShowsIt) {
  ChatClick(u"ICQ", u"1");
  QMenu* menu = FHost.Plugin().Menu();
  EXPECT_TRUE(menu->isVisible());
  EXPECT_EQ(MenuCaptions(), (QStringList{"Statistics", "Insights", "Import", "Report…", "", "Options", "About"}));
  EXPECT_TRUE(menu->actions()[4]->isSeparator());
  EXPECT_EQ(menu->defaultAction(), menu->actions()[0]);
  QStringList sources;
  for (QAction* action : menu->actions()[2]->menu()->actions()) sources << action->text();
  EXPECT_EQ(sources, (QStringList{"QIP Infium", "QIP2005", "Telegram export…", "WhatsApp chats…", "Discord channels…",
                                  "Facebook Messenger threads…", "Instagram threads…", "Signal chats…", "Slack workspace…"}));
  menu->hide();

  const std::u16string russian = u"russian";
  FHost.Send(HostMessageId::LanguageChanged, Address(russian));
  FHost.Send(HostMessageId::ConferenceButtonClicked, 0, Address(std::u16string(u"room")));
  EXPECT_EQ(MenuCaptions()[0].toStdU16String(), FHost.Plugin().Translate(u"Statistics"));
  EXPECT_EQ(menu->actions()[2]->menu()->actions()[3]->text(), "Чаты WhatsApp…");
  EXPECT_EQ(menu->actions()[2]->menu()->actions()[8]->text(), "Рабочее пространство Slack…");
  EXPECT_NE(MenuCaptions()[0], "Statistics");

  FHost.Service().HostTexts.erase(42);
  ChatClick(u"ICQ", u"1");
  EXPECT_EQ(MenuCaptions()[5], "") << "a host without the text answers 0";
}

// The clicked chat's account opens in the statistics window when it has a store; the host names
// the contact through message 38. A host that says "Agent" still finds "Mail.ru Agent".
// Qt's own texts, such as the buttons of a question, follow the plug-in's language and leave
// with the plug-in.
TEST_F(PluginCommands, QtsOwnTextsFollowTheLanguageAndLeaveWithThePlugin) {
  auto yesButton = [] {
    QMessageBox box(QMessageBox::Question, "Lexovar II", "?", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().toStdString();
  };
  auto language = [this](const std::u16string& name) { FHost.Send(HostMessageId::LanguageChanged, Address(name)); };
  EXPECT_EQ(yesButton(), "&Yes");
  language(u"russian");
  EXPECT_EQ(yesButton(), "&Да");
  language(u"english");
  EXPECT_EQ(yesButton(), "&Yes");
  language(u"russian");
  FHost.Send(HostMessageId::Quit);
  EXPECT_EQ(yesButton(), "&Yes");
}

TEST_F(PluginCommands, AutoOpenShowsTheClickedAccountWhenItHasAStore) {
  ChatMessage(u"Agent", u"a@mail.ru", u"Anna");
  FHost.Service().Contacts[u"a@mail.ru"] = u"Anna";
  ChatClick(u"Agent", u"a@mail.ru");
  const auto& sent = FHost.Service().Sent;
  const auto ask = std::find_if(sent.begin(), sent.end(), [](const THarnessService::TSentMessage& message) {
    return message.Message.Id == HostMessageId::FindContact;
  });
  ASSERT_NE(ask, sent.end());
  EXPECT_EQ(ask->Message.Arg1, 77) << "the click's token";
  EXPECT_EQ(OpenStatistics(), std::make_pair(QString("Mail.ru Agent"), QString("a@mail.ru - Anna")));
}

TEST_F(PluginCommands, AutoOpenFindsNothingWithoutAStoreAContactOrAKnownProtocol) {
  ChatMessage(u"ICQ", u"1", u"One");
  FHost.Service().Contacts[u"1"] = u"One";
  FHost.Service().Contacts[u"2"] = u"Two";
  const std::pair<std::u16string, std::u16string> clicks[] = {
      {u"ICQ", u"2"},     // the account has no store
      {u"ICQ", u"3"},     // the host does not know the contact
      {u"Jabber", u"1"},  // no store of that protocol
      {u"icq", u"1"},     // a protocol name that the table lacks
  };
  for (const auto& [protocol, id] : clicks) {
    ChatClick(u"ICQ", u"1");
    ChatClick(protocol, id);
    EXPECT_EQ(OpenStatistics(), std::make_pair(QString(), QString())) << QString::fromStdU16String(id).toStdString();
    FHost.Plugin().StatisticsForm()->close();
  }
}

TEST_F(PluginCommands, AutoOpenOffKeepsWhatTheLastClickFound) {
  ChatMessage(u"ICQ", u"1", u"One");
  FHost.Service().Contacts[u"1"] = u"One";
  ChatClick(u"ICQ", u"1");
  FHost.Plugin().ShowOptionsWindow();
  FHost.Plugin().OptionsForm()->findChild<QCheckBox*>("cbAutoOpen")->setChecked(false);
  FHost.Plugin().OptionsForm()->findChild<QPushButton*>("btnOk")->click();
  const size_t sent = FHost.Service().Sent.size();
  ChatClick(u"ICQ", u"2");
  EXPECT_EQ(FHost.Service().Sent.size(), sent + 1) << "only the menu caption is asked; no message 38";
  EXPECT_EQ(OpenStatistics(), std::make_pair(QString(), QString()));
}

// Insights open on the clicked chat's account; a row of the word lookup opens the statistics on
// that account with the word searched; the common-word box changes the setting.
TEST_F(PluginCommands, InsightsOpenOnTheClickedAccountAndAWordLeadsToItsStatistics) {
  TInsightsForm* insights = OpenInsightsOfOne();
  ASSERT_NE(insights, nullptr);
  EXPECT_EQ(insights->windowTitle(), "Insights");
  EXPECT_EQ(insights->findChild<QComboBox*>("cmbAccount")->currentText(), "1 - One");
  auto* word = insights->findChild<QLineEdit*>("edWord");
  word->setText("words");
  QTest::keyClick(word, Qt::Key_Return);
  emit insights->findChild<QTableWidget*>("tblWordUse")->cellClicked(0, 0);
  TStatisticsForm* statistics = FHost.Plugin().StatisticsForm();
  ASSERT_NE(statistics, nullptr);
  EXPECT_EQ(statistics->findChild<QComboBox*>("cmbAccount")->currentText(), "1 - One");
  EXPECT_EQ(statistics->findChild<QLineEdit*>("edSearch")->text(), "Words");
  EXPECT_EQ(statistics->findChild<QTableView*>("lvStat")->model()->rowCount(), 1);

  // The messenger switches to Russian while the window is open: the window follows at once.
  const std::u16string russian = u"russian";
  FHost.Send(HostMessageId::LanguageChanged, Address(russian));
  EXPECT_EQ(insights->windowTitle().toStdU16String(), FHost.Plugin().Translate(u"Insights"));
  EXPECT_NE(insights->windowTitle(), "Insights");

  insights->findChild<QCheckBox*>("chkHideCommon")->click();
  EXPECT_TRUE(FHost.Plugin().Settings().HideCommonWords);
  FHost.Plugin().Menu()->actions()[1]->trigger();
  EXPECT_EQ(FHost.Plugin().InsightsForm(), insights) << "a second command brings the window forward";
  insights->close();
  EXPECT_EQ(FHost.Plugin().InsightsForm(), nullptr);
}

// Another program's save reaches the open windows: the insights count its words beside this one's.
TEST_F(PluginCommands, OpenInsightsFollowAnotherProgramsSave) {
  TInsightsForm* insights = OpenInsightsOfOne();
  ASSERT_NE(insights, nullptr);
  auto* richness = insights->findChild<QTableWidget*>("tblRichness");
  ASSERT_TRUE(QTest::qWaitFor([&] { return richness->item(0, 1) != nullptr; }, 5000));
  const QString before = richness->item(0, 1)->text();
  std::filesystem::create_directories(FHost.Folder() + "base/ICQ");
  WriteBytes(FHost.Folder() + "base/ICQ/.other", Utf16LeFileBytes(u"Apple=1000\r\n"));
  std::filesystem::rename(FHost.Folder() + "base/ICQ/.other", FHost.Folder() + "base/ICQ/1 - One.dat");
  EXPECT_TRUE(QTest::qWaitFor([&] { return richness->item(0, 1) != nullptr && richness->item(0, 1)->text() == QString::number(before.toInt() + 1000); }, 10000))
      << before.toStdString();
  insights->close();
}

TEST_F(PluginCommands, ConferenceClickFindsTheRoomUnderConference) {
  FHost.Send(HostMessageId::ConferenceMessageSent, Address(std::u16string(u"room:1")), 0,
             Address(std::u16string(u"hello")));
  FHost.Send(HostMessageId::ConferenceButtonClicked, 0, Address(std::u16string(u"room:1")));
  EXPECT_EQ(OpenStatistics(), std::make_pair(QString("Conference"), QString("room1")));
}

// The report item opens the report's window; its button writes the store as one page where the
// user chooses and closes the window; the statistics window's export then starts in the same
// folder. A file that cannot be written is said and leaves the window open.
TEST_F(PluginCommands, ReportItemWritesTheReportWhereTheUserChooses) {
  ChatMessage(u"ICQ", u"1", u"One");
  TemporaryFolder folder;
  FHost.Dialogs().SaveAnswer = QString::fromStdString(folder.Path() + "words");
  TReportForm* form = OpenReportWindow();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->findChild<QComboBox*>("cmbPeriodSpan")->currentText(), "All time");
  EXPECT_EQ(form->findChild<QPushButton*>("btnCancel")->text(), "Cancel");
  form->findChild<QPushButton*>("btnWrite")->click();
  const HtmlDocument page(ReadBytes(folder.Path() + "words.html"));
  EXPECT_EQ(page.Texts("//table[@class='accounts']/tbody/tr/td[3]"), std::vector<std::string>{"1 - One"});
  EXPECT_EQ(page.Texts("//section[@id='top-words']//span[@class='word']"), (std::vector<std::string>{"Some", "Words"}));
  EXPECT_TRUE(FHost.Dialogs().Errors.empty());
  EXPECT_EQ(FHost.Plugin().ReportForm(), nullptr) << "written, the window goes";
  FHost.Plugin().ShowStatisticsWindow();
  EXPECT_EQ(FHost.Plugin().StatisticsForm()->ExportFolder(), QDir(QString::fromStdString(folder.Path())).absolutePath());

  FHost.Dialogs().SaveAnswer = QString::fromStdString(folder.Path() + "missing/words.html");
  form = OpenReportWindow();
  form->findChild<QPushButton*>("btnWrite")->click();
  ASSERT_EQ(FHost.Dialogs().Errors.size(), 1u);
  EXPECT_TRUE(FHost.Dialogs().Errors[0].Text.contains("missing/words.html"));
  EXPECT_EQ(FHost.Plugin().ReportForm(), form);
  form->close();
}

// The report's period, chosen in its window, limits every section to the words the timeline dates
// in it, as --report --from --to does. Dated by hand: Mon 30 Dec 2024 10:00 "apple banana apple",
// Thu 2 Jan 2025 11:00 "banana cherry" and 11:30 "cherry"; counted before dates were kept: "Cat"
// 8 times and "Apple" 5 times more, which makes Apple new in no month.
TEST_F(PluginCommands, ReportWindowLimitsTheReportToTheChosenPeriod) {
  for (const auto& [text, stamp] : {std::pair{u"apple banana apple", 20241230100000}, {u"banana cherry", 20250102110000},
                                    {u"cherry", 20250102113000}}) {
    int64_t words = 0, newWords = 0;
    CountImportedText(text, u"3 - Cid", 2, [](std::u16string&) {}, [](std::u16string_view) { return false; }, words, newWords,
                      WallClockOfStamp(stamp));
  }
  ASSERT_TRUE(SaveStores(FHost.Folder()));
  for (WordTable* words : {&EnsureAccount(2, u"3 - Cid"), &EnsureAccount(0, u"_total")}) {
    words->Set(u"Cat", 8);
    words->Set(u"Apple", 7);
  }
  TemporaryFolder folder;
  using Texts = std::vector<std::string>;
  auto write = [&](const std::string& name, int span, QDate from, QDate to) {
    FHost.Dialogs().SaveAnswer = QString::fromStdString(folder.Path() + name);
    TReportForm* form = OpenReportWindow();
    auto* period = form->findChild<QComboBox*>("cmbPeriodSpan");
    period->setCurrentIndex(span);
    emit period->activated(span);
    form->findChild<QDateEdit*>("edPeriodFrom")->setDate(from);
    form->findChild<QDateEdit*>("edPeriodTo")->setDate(to);
    form->findChild<QPushButton*>("btnWrite")->click();
    return form;
  };

  write("all.html", 0, {}, {});
  const HtmlDocument all(ReadBytes(folder.Path() + "all.html"));
  EXPECT_EQ(all.Texts("//table[@class='months']/tbody/tr/td"), (Texts{"2024-12", "3", "2", "1", "2025-01", "3", "2", "1"}));
  EXPECT_EQ(all.Texts("//p[contains(@class, 'undated')]"),
            Texts{"13 words were counted before their dates were kept: they are left out of the periods."});
  EXPECT_EQ(all.Texts("//table[@class='hours']/tbody/tr[1]/td[11]"), Texts{"1"}) << "Monday 10:00";
  EXPECT_EQ(all.Texts("//table[@class='hours']/tbody/tr[4]/td[12]"), Texts{"2"}) << "Thursday 11:00";
  EXPECT_EQ(all.Count("//section[@id='top-words']//span[@class='word'][.='Cat']"), 1u);
  // Just after a start no save has opened the timeline yet: the section is read all the same.
  CloseTimeline();
  OpenTimeline(FHost.Folder());
  write("started.html", 0, {}, {});
  EXPECT_EQ(HtmlDocument(ReadBytes(folder.Path() + "started.html")).Texts("//table[@class='months']/tbody/tr/td"),
            all.Texts("//table[@class='months']/tbody/tr/td"));

  write("2025.html", 3, QDate(2025, 1, 1), QDate(2025, 12, 31));
  const HtmlDocument year(ReadBytes(folder.Path() + "2025.html"));
  EXPECT_EQ(year.Texts("//section[@id='top-words']//span[@class='word']"), (Texts{"Cherry", "Banana"}));
  EXPECT_EQ(year.Texts("//section[@id='summary']/dl[1]//dd"), (Texts{"1", "3", "2"}));
  EXPECT_EQ(year.Texts("//table[@class='months']/tbody/tr/td"), (Texts{"2025-01", "3", "2", "1"})) << "banana was new in 2024";
  EXPECT_EQ(year.Count("//p[contains(@class, 'undated')] | //figure[@class='chart-hours']"), 0u);
  EXPECT_EQ(year.Count("//p[contains(@class, 'hours')]"), 1u);
  EXPECT_NE(year.Texts("//header/p[@class='made']").at(0).find("(2025-01-01 \u2013 2025-12-31)"), std::string::npos);
  EXPECT_TRUE(FHost.Dialogs().Errors.empty());

  // A period without dated words is said before a file is asked for; the window stays.
  TReportForm* empty = write("2030.html", 3, QDate(2030, 1, 1), QDate(2030, 12, 31));
  ASSERT_EQ(FHost.Dialogs().Errors.size(), 1u);
  EXPECT_EQ(FHost.Dialogs().Errors[0].Text, "No words are dated in that period, so no report was written.");
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "2030.html"));
  EXPECT_EQ(FHost.Plugin().ReportForm(), empty);
  empty->close();

  // A timeline that cannot be opened (a folder where SQLite keeps its log) is said with the reason.
  CloseTimeline();
  const std::string timeline = BaseFolder(FHost.Folder()) + std::string(TimelineFileName);
  std::filesystem::create_directory(timeline + "-wal");
  OpenTimeline(FHost.Folder());
  write("unreadable.html", 1, {}, {})->close();
  ASSERT_EQ(FHost.Dialogs().Errors.size(), 2u);
  EXPECT_TRUE(FHost.Dialogs().Errors[1].Text.startsWith("The report was not written: Unable to open the timeline") &&
              FHost.Dialogs().Errors[1].Text.contains(QString::fromStdString(timeline)))
      << FHost.Dialogs().Errors[1].Text.toStdString();
  EXPECT_FALSE(std::filesystem::exists(folder.Path() + "unreadable.html"));
  CloseTimeline();
  std::filesystem::remove(timeline + "-wal");
  OpenTimeline(FHost.Folder());
}

// The import asks for its folder from a window captioned with the chosen source; without a
// folder the window goes again, with one it stays and a second command brings it forward.
TEST_F(PluginCommands, ImportSubItemsOpenOneImportWindowForTheirSource) {
  QMenu* sources = FHost.Plugin().Menu()->actions()[2]->menu();
  sources->actions()[1]->trigger();
  EXPECT_EQ(FHost.Dialogs().FolderAskedBy, QStringList{"Lexovar II << QIP2005"});
  EXPECT_EQ(FHost.Plugin().ImportForm(), nullptr);

  TemporaryFolder histories;
  FHost.Dialogs().FolderAnswer = QString::fromStdString(histories.Path());
  sources->actions()[0]->trigger();
  QWidget* form = FHost.Plugin().ImportForm();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle(), "Lexovar II << QIP Infium");
  sources->actions()[1]->trigger();
  EXPECT_EQ(FHost.Plugin().ImportForm(), form);
  EXPECT_EQ(FHost.Dialogs().FolderAskedBy.size(), 2);
}

// The chat exports are asked for as a file or a folder, with their own caption and filter.
TEST_F(PluginCommands, ChatExportItemsAskForAFileOrAFolder) {
  QMenu* sources = FHost.Plugin().Menu()->actions()[2]->menu();
  sources->actions()[2]->trigger();
  sources->actions()[3]->trigger();
  EXPECT_EQ(FHost.Dialogs().FileAsked,
            (QStringList{"Choose the Telegram export (result.json), or the folder that holds it|"
                         "Telegram exports (*.json)|*.json|All files (*)|*",
                         "Choose a WhatsApp chat (.txt or .zip), or a folder of chats|"
                         "WhatsApp chats (*.txt *.zip)|*.txt *.zip|All files (*)|*"}));
  EXPECT_TRUE(FHost.Dialogs().FolderAskedBy.isEmpty());
  EXPECT_EQ(FHost.Plugin().ImportForm(), nullptr);
}

// The host quits and releases the plug-in from a message that the run let through: the run
// stops, calls nothing of the freed plug-in, and its window goes once the run has returned.
TEST_F(PluginCommands, QuitAndReleaseDuringAnImportRunStopTheRunSafely) {
  TemporaryFolder histories;
  std::string history = "--------------------------------------->-\r\nMe (12:00)\r\n";
  for (int line = 0; line < 200; ++line) history += "some words to count\r\n";
  for (int file = 0; file < 5; ++file) WriteBytes(histories.Path() + std::to_string(file) + ".txt", history);
  FHost.Dialogs().FolderAnswer = QString::fromStdString(histories.Path());
  FHost.Plugin().Menu()->actions()[2]->menu()->actions()[1]->trigger();
  TImportForm* form = FHost.Plugin().ImportForm();
  ASSERT_NE(form, nullptr);
  form->SetPumpInterval(std::chrono::milliseconds(0));
  QPointer<QWidget> watched(form);
  QTimer::singleShot(0, [this] { FHost.QuitAndRelease(); });
  form->findChild<QPushButton*>("btnOk")->click();
  DeleteReleasedWindows();
  EXPECT_TRUE(watched.isNull());
}

TEST_F(PluginCommands, StatisticsWindowHandsItsModeBackWhenItCloses) {
  FHost.Plugin().ShowStatisticsWindow();
  TStatisticsForm* form = FHost.Plugin().StatisticsForm();
  form->findChild<QRadioButton*>("rbShowMore")->setChecked(true);
  form->findChild<TSpinEdit*>("seShowMore")->SetText("12");
  form->findChild<TSpinEdit*>("seShowFirst")->SetText("34");
  FHost.Plugin().ShowStatisticsWindow();
  EXPECT_EQ(FHost.Plugin().StatisticsForm(), form);
  form->close();
  EXPECT_EQ(FHost.Plugin().StatisticsForm(), nullptr);
  EXPECT_TRUE(FHost.Plugin().Settings().ShowMoreMode);
  EXPECT_EQ(FHost.Plugin().Settings().ShowMoreCount, 12);
  EXPECT_EQ(FHost.Plugin().Settings().ShowFirstCount, 34);
}

TEST_F(PluginCommands, HideAndRestoreBringBackOnlyTheWindowsThatWereShown) {
  FHost.Plugin().ShowAboutWindow();
  FHost.Plugin().ShowOptionsWindow();
  FHost.Plugin().OptionsForm()->showMinimized();
  FHost.Plugin().OptionsForm()->hide();
  FHost.Send(HostMessageId::HideWindows, 1);
  EXPECT_FALSE(FHost.Plugin().AboutForm()->isVisible());
  FHost.Send(HostMessageId::HideWindows, 0);
  EXPECT_TRUE(FHost.Plugin().AboutForm()->isVisible());
  EXPECT_FALSE(FHost.Plugin().OptionsForm()->isVisible()) << "it was not shown when the host hid the windows";
  EXPECT_EQ(FHost.Plugin().StatisticsForm(), nullptr);
}

TEST_F(PluginCommands, WindowsCloseBeforeTheResourcesGoAtDisable) {
  FHost.Plugin().ShowAboutWindow();
  FHost.Plugin().ShowOptionsWindow();
  FHost.Plugin().ShowStatisticsWindow();
  QPointer<QWidget> windows[] = {FHost.Plugin().AboutForm(), FHost.Plugin().OptionsForm(),
                                 FHost.Plugin().StatisticsForm()};
  FHost.Send(HostMessageId::Disable);
  EXPECT_EQ(FHost.Plugin().AboutForm(), nullptr);
  EXPECT_EQ(FHost.Plugin().OptionsForm(), nullptr);
  EXPECT_EQ(FHost.Plugin().StatisticsForm(), nullptr);
  DeleteReleasedWindows();
  for (const QPointer<QWidget>& window : windows) EXPECT_TRUE(window.isNull());
}

// The host may unload the module right after its last release: nothing of the plug-in may wait
// in the event loop then.
TEST(PluginRelease, TheLastReleaseDeletesWindowsTheEventLoopHasNotReachedYet) {
  auto host = std::make_unique<TPluginInProcess>();
  host->Send(HostMessageId::Run);
  host->Plugin().ShowAboutWindow();
  host->Plugin().ShowOptionsWindow();
  QPointer<QWidget> about(host->Plugin().AboutForm());
  QPointer<QWidget> options(host->Plugin().OptionsForm());
  about->close();
  ASSERT_FALSE(about.isNull()) << "deleted by the event loop, not inside its own closing";
  host.reset();
  EXPECT_TRUE(about.isNull());
  EXPECT_TRUE(options.isNull());
}

TEST_F(PluginCommands, OldHostMessageIsAnErrorBoxWithoutOwner) {
  FHost.Send(HostMessageId::OldHost);
  ASSERT_EQ(FHost.Dialogs().Errors.size(), 1u);
  EXPECT_EQ(FHost.Dialogs().Errors[0].Owner, nullptr);
  EXPECT_EQ(FHost.Dialogs().Errors[0].Title, "Lexovar II");
  EXPECT_EQ(FHost.Dialogs().Errors[0].Text,
            "Sorry, this plugin needs QIP Infium 9005 or higher to work. Please update your software");
}

}  // namespace
}  // namespace lexovar::test
