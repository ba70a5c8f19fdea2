// The options window opened by the plug-in (host message 6): captions, values, enabled states,
// OK, Cancel, Escape, the close box, the pattern check and the autosave limit.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "platform/wide_string.h"
#include "plugin/ui/spin_edit.h"
#include "plugin/ui/options_window.h"
#include "tests/ui/plugin_in_process.h"

namespace lexovar::test {
namespace {

class OptionsWindow : public ::testing::Test {
 protected:
  void Open(std::u16string_view settingsText = u"[Specific]\r\n", std::u16string_view patterns = {}) {
    FHost.Service().UseSettings(settingsText, patterns);
    FHost.Send(HostMessageId::Run);
    FHost.Send(HostMessageId::Options);
    FForm = FHost.Plugin().OptionsForm();
    ASSERT_NE(FForm, nullptr);
  }

  template <typename Widget = QWidget>
  Widget* Control(const char* name) {
    auto* control = FForm->findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  QCheckBox* Check(const char* name) { return Control<QCheckBox>(name); }
  TSpinEdit* Spin(const char* name) { return Control<TSpinEdit>(name); }
  QPlainTextEdit* Memo() { return Control<QPlainTextEdit>("meRegExprs"); }
  // On the box itself: a check box stretched by its row does not take clicks right of its text.
  void ClickBox(const char* name) {
    QCheckBox* box = Check(name);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
  }
  void ClickOk() { QTest::mouseClick(Control<QPushButton>("btnOk"), Qt::LeftButton); }

  // The window is gone from the plug-in and deleted once the event loop ran.
  void ExpectReleased() {
    QPointer<QWidget> form(FForm);
    EXPECT_EQ(FHost.Plugin().OptionsForm(), nullptr);
    DeleteReleasedWindows();
    EXPECT_TRUE(form.isNull());
  }

  TPluginInProcess FHost;
  TOptionsForm* FForm = nullptr;
};

TEST_F(OptionsWindow, OpensWithTheTitleTheTranslatedCaptionsAndTheSettings) {
  Open(u"[Specific]\r\nBool3=1\r\nBool4=0\r\nBool5=1\r\nParam3=7\r\nParam4=25\r\n");
  EXPECT_TRUE(FForm->isVisible());
  EXPECT_EQ(FForm->windowTitle(), "Lexovar II");
  EXPECT_EQ(Control<QTabWidget>("pgcOptions")->currentIndex(), 0);
  EXPECT_EQ(Control<QTabWidget>("pgcOptions")->tabText(1).toStdU16String(), FHost.Plugin().Translate(u"Misc"));
  EXPECT_EQ(Control<QGroupBox>("gbFilters")->title().toStdU16String(), FHost.Plugin().Translate(u"Ignores"));
  EXPECT_EQ(Check("cbShortNames")->text().toStdU16String(), FHost.Plugin().Translate(u"IgnoreShort"));
  EXPECT_EQ(Control<QLabel>("lblAutoSave")->text().toStdU16String(), FHost.Plugin().Translate(u"TimerPeriod"));
  EXPECT_EQ(Control<QPushButton>("btnOk")->text(), "OK");
  EXPECT_EQ(Control<QPushButton>("btnCancel")->text(), "Cancel");

  EXPECT_TRUE(Check("cbNumbers")->isChecked());
  EXPECT_TRUE(Check("cbShortNames")->isChecked());
  EXPECT_FALSE(Check("cbCaps")->isChecked());
  EXPECT_TRUE(Check("cbAutoOpen")->isChecked());
  EXPECT_EQ(Spin("seShortNames")->Text(), "7");
  EXPECT_EQ(Spin("seAutoSave")->Text(), "25");
}

TEST_F(OptionsWindow, AutoSaveAndPatternControlsFollowTheirCheckBoxes) {
  Open(u"[Specific]\r\nBool4=0\r\nBool8=0\r\n");
  EXPECT_FALSE(Control("lblAutoSave")->isEnabled());
  EXPECT_FALSE(Spin("seAutoSave")->isEnabled());
  EXPECT_FALSE(Memo()->isEnabled());
  EXPECT_FALSE(Check("cbSpecialRepl")->isEnabled());

  Control<QTabWidget>("pgcOptions")->setCurrentIndex(1);
  ClickBox("cbAutoSave");
  EXPECT_TRUE(Control("lblAutoSave")->isEnabled());
  EXPECT_TRUE(Spin("seAutoSave")->isEnabled());
  Control<QTabWidget>("pgcOptions")->setCurrentIndex(0);
  ClickBox("cbRegExprs");
  EXPECT_TRUE(Memo()->isEnabled());
  EXPECT_TRUE(Check("cbSpecialRepl")->isEnabled());
}

TEST_F(OptionsWindow, OkTakesEveryValueAndReleasesTheWindow) {
  Open();
  Check("cbNumbers")->setChecked(true);
  Check("cbCaps")->setChecked(true);
  Check("cbQuotes")->setChecked(true);
  Check("cbAutoOpen")->setChecked(false);
  Check("cbRegExprs")->setChecked(true);
  Memo()->setPlainText("a+\nb(c)");
  Check("cbSpecialRepl")->setChecked(true);
  Spin("seShortNames")->SetText("4");
  Check("cbAutoSave")->setChecked(false);
  Spin("seAutoSave")->SetText("30");
  auto* latin = Control<QComboBox>("cmbLatinWords");
  EXPECT_EQ(latin->currentText(), "English") << "English until chosen otherwise";
  latin->setCurrentIndex(latin->findText("German"));
  ClickOk();

  const TSettings& settings = FHost.Plugin().Settings();
  EXPECT_EQ(settings.LatinWordsLanguage, "german");
  EXPECT_TRUE(settings.IgnoreNumbers && settings.IgnoreCapitalWords && settings.IgnoreQuotedLines && settings.ApplyUserPatterns && settings.ReplaceByFirstGroup);
  EXPECT_FALSE(settings.OpenChatAccount || settings.AutoSave || settings.IgnoreShortWords);
  EXPECT_EQ(settings.ShortWordLength, 4);
  EXPECT_EQ(settings.AutoSaveMinutes, 30);
  ASSERT_NE(FHost.Plugin().Patterns(), nullptr);
  EXPECT_EQ(*FHost.Plugin().Patterns(), (TPatternList{u"a+", u"b(c)"}));
  EXPECT_FALSE(FForm->isVisible());
  ExpectReleased();
}

TEST(OptionsWindowClosing, CancelEscapeAndTheCloseBoxDropEveryChange) {
  const std::function<void(TOptionsForm*)> ways[] = {
      [](TOptionsForm* form) { QTest::mouseClick(form->findChild<QPushButton*>("btnCancel"), Qt::LeftButton); },
      [](TOptionsForm* form) { QTest::keyClick(form->findChild<QCheckBox*>("cbNumbers"), Qt::Key_Escape); },
      [](TOptionsForm* form) { form->close(); },
  };
  for (const auto& closeWindow : ways) {
    TPluginInProcess host;
    host.Send(HostMessageId::Run);
    host.Send(HostMessageId::Options);
    TOptionsForm* form = host.Plugin().OptionsForm();
    const TSettings before = host.Plugin().Settings();
    form->findChild<QCheckBox*>("cbNumbers")->setChecked(true);
    form->findChild<TSpinEdit*>("seShortNames")->SetText("9");
    QPointer<QWidget> watched(form);
    closeWindow(form);
    EXPECT_EQ(host.Plugin().OptionsForm(), nullptr);
    EXPECT_EQ(host.Plugin().Settings().IgnoreNumbers, before.IgnoreNumbers);
    EXPECT_EQ(host.Plugin().Settings().ShortWordLength, before.ShortWordLength);
    DeleteReleasedWindows();
    EXPECT_TRUE(watched.isNull());
  }
}

// A pattern that does not compile would fail every message later: OK shows the library's
// message in the interface's language and keeps the window open with nothing taken.
TEST_F(OptionsWindow, OkWithABrokenPatternShowsItsErrorAndKeepsTheWindow) {
  Open();
  const std::pair<std::u16string, QString> languages[] = {
      {u"english", "Invalid Pattern '(broken': error at position 7: "},
      {u"russian", QString::fromUtf8("Шаблон '(broken' ошибочен: ошибка в позиции 7: ")}};
  for (const auto& [language, text] : languages) {
    FHost.Send(HostMessageId::LanguageChanged, reinterpret_cast<intptr_t>(language.c_str()));
    FHost.Dialogs().Errors.clear();
    Check("cbRegExprs")->setChecked(true);
    Memo()->setPlainText("fine\n\n(broken");
    ClickOk();
    ASSERT_EQ(FHost.Dialogs().Errors.size(), 1u);
    EXPECT_EQ(FHost.Dialogs().Errors[0].Owner, FForm);
    EXPECT_EQ(FHost.Dialogs().Errors[0].Title, "Lexovar II");
    EXPECT_TRUE(FHost.Dialogs().Errors[0].Text.startsWith(text)) << FHost.Dialogs().Errors[0].Text.toStdString();
    EXPECT_TRUE(FForm->isVisible());
    EXPECT_EQ(FHost.Plugin().OptionsForm(), FForm);
    EXPECT_FALSE(FHost.Plugin().Settings().ApplyUserPatterns);
  }

  Memo()->setPlainText("fine\n\n(mended)");
  ClickOk();
  EXPECT_EQ(FHost.Dialogs().Errors.size(), 1u);
  EXPECT_EQ(*FHost.Plugin().Patterns(), (TPatternList{u"fine", u"", u"(mended)"}));
}

// With the filter off the patterns live on only in the host's record; the memo shows them, so
// ticking the filter again brings them back instead of an empty list.
TEST_F(OptionsWindow, WithTheFilterOffTheMemoShowsThePatternsKeptByTheHost) {
  Open(u"[Specific]\r\nBool8=0\r\n", u"a+\r\nb+\r\n");
  EXPECT_EQ(FHost.Plugin().Patterns(), nullptr);
  EXPECT_EQ(Memo()->toPlainText(), "a+\nb+");
  Check("cbRegExprs")->setChecked(true);
  ClickOk();
  EXPECT_EQ(*FHost.Plugin().Patterns(), (TPatternList{u"a+", u"b+"}));

  FHost.Send(HostMessageId::Options);
  FForm = FHost.Plugin().OptionsForm();
  Check("cbRegExprs")->setChecked(false);
  ClickOk();
  EXPECT_EQ(FHost.Plugin().Patterns(), nullptr);
  FHost.Send(HostMessageId::Quit);
  EXPECT_EQ(WideStringText(FHost.Service().Record().PatternsText), u"a+\r\nb+\r\n");
}

// The host's text is written only at quit; within a run the memo shows the patterns last in
// force, so unticking and ticking the filter again keeps what this run set.
TEST_F(OptionsWindow, TheMemoShowsThePatternsLastInForceInThisRun) {
  auto confirm = [this](bool filterOn, const QString& patterns) {
    FHost.Send(HostMessageId::Options);
    FForm = FHost.Plugin().OptionsForm();
    Check("cbRegExprs")->setChecked(filterOn);
    if (!patterns.isEmpty()) Memo()->setPlainText(patterns);
    ClickOk();
  };
  Open();
  confirm(true, "foo");
  FHost.Send(HostMessageId::Quit);
  ASSERT_EQ(WideStringText(FHost.Service().Record().PatternsText), u"foo\r\n");

  FHost.Send(HostMessageId::Run);
  confirm(true, "bar");
  confirm(false, {});
  FHost.Send(HostMessageId::Options);
  FForm = FHost.Plugin().OptionsForm();
  EXPECT_EQ(Memo()->toPlainText().toStdString(), "bar");
  Check("cbRegExprs")->setChecked(true);
  ClickOk();
  EXPECT_EQ(*FHost.Plugin().Patterns(), (TPatternList{u"bar"}));

  // Quit with the filter off keeps the host's text as it was; the next run, which has set no
  // patterns yet, shows that text.
  confirm(false, {});
  FHost.Send(HostMessageId::Quit);
  FHost.Send(HostMessageId::Run);
  FHost.Send(HostMessageId::Options);
  FForm = FHost.Plugin().OptionsForm();
  EXPECT_EQ(Memo()->toPlainText().toStdString(), "foo");
}

// The timer counts milliseconds in 32 bits: a longer period is cut to what it holds and autosave
// still runs; a text that is no number reads as the lowest period.
TEST_F(OptionsWindow, AutoSavePeriodIsKeptWithinWhatTheTimerHolds) {
  Open();
  const int32_t longest = INT32_MAX / 60000;
  const std::pair<QString, int32_t> cases[] = {{"99999999", longest}, {"35792", longest}, {"abc", 5}, {"2", 5}, {"35791", 35791}};
  for (const auto& [text, minutes] : cases) {
    FHost.Send(HostMessageId::Options);
    FForm = FHost.Plugin().OptionsForm();
    Check("cbAutoSave")->setChecked(true);
    Spin("seAutoSave")->SetText(text);
    ClickOk();
    EXPECT_EQ(FHost.Plugin().Settings().AutoSaveMinutes, minutes) << text.toStdString();
    const QTimer* timer = FHost.Plugin().AutoSaveTimer();
    EXPECT_TRUE(timer->isActive()) << text.toStdString();
    EXPECT_EQ(timer->interval(), minutes * 60000) << text.toStdString();
    EXPECT_GT(timer->remainingTime(), 0) << text.toStdString();
  }
}

// The timer follows the settings loaded at each start, not only a confirmed options window; a
// damaged period below one minute would save without pause.
TEST(AutoSaveTimer, FollowsTheLoadedSettingsAndTheConfirmedOptions) {
  const std::tuple<std::u16string, bool, int> loads[] = {
      {u"[Specific]\r\n", true, 10 * 60000},
      {u"[Specific]\r\nBool4=0\r\nParam4=7\r\n", false, 7 * 60000},
      {u"[Specific]\r\nParam4=0\r\n", true, 60000},
      {u"[Specific]\r\nParam4=99999999\r\n", true, INT32_MAX},
  };
  for (const auto& [text, active, interval] : loads) {
    TPluginInProcess host;
    host.Service().UseSettings(text);
    host.Send(HostMessageId::Run);
    EXPECT_EQ(host.Plugin().AutoSaveTimer()->isActive(), active) << QString::fromStdU16String(text).toStdString();
    EXPECT_EQ(host.Plugin().AutoSaveTimer()->interval(), interval) << QString::fromStdU16String(text).toStdString();
  }

  TPluginInProcess host;
  host.Service().UseSettings(u"[Specific]\r\nBool4=0\r\n");
  host.Send(HostMessageId::Run);
  host.Send(HostMessageId::Options);
  TOptionsForm* form = host.Plugin().OptionsForm();
  form->findChild<QCheckBox*>("cbAutoSave")->setChecked(true);
  form->findChild<TSpinEdit*>("seAutoSave")->SetText("5");
  form->findChild<QPushButton*>("btnOk")->click();
  EXPECT_TRUE(host.Plugin().AutoSaveTimer()->isActive());
  EXPECT_EQ(host.Plugin().AutoSaveTimer()->interval(), 5 * 60000);
}

TEST_F(OptionsWindow, ASecondCommandRestoresTheOpenWindowInsteadOfOpeningAnother) {
  Open();
  FForm->showMinimized();
  FHost.Send(HostMessageId::Options);
  EXPECT_EQ(FHost.Plugin().OptionsForm(), FForm);
  EXPECT_FALSE(FForm->isMinimized());
  EXPECT_TRUE(FForm->isVisible());
}

// A long caption pushes the spin edit and its label right and widens the window: nothing overlaps.
TEST(OptionsWindowLayout, ALongShortWordCaptionMovesTheControlsAfterIt) {
  TPluginInProcess host;
  WriteBytes(host.Folder() + "Translations.ini",
             "[ENGLISH]\nIgnoreShort=Do not count any word that is shorter than this many letters\nSymbols=letters\n");
  host.Send(HostMessageId::Run);
  host.Send(HostMessageId::Options);
  TOptionsForm* form = host.Plugin().OptionsForm();
  QCoreApplication::processEvents();
  const auto box = form->findChild<QCheckBox*>("cbShortNames")->geometry();
  const auto spin = form->findChild<TSpinEdit*>("seShortNames")->geometry();
  const auto label = form->findChild<QLabel*>("lblShortNames")->geometry();
  EXPECT_GE(box.width(), box.height() + form->fontMetrics().horizontalAdvance(form->findChild<QCheckBox*>("cbShortNames")->text()));
  EXPECT_GT(spin.left(), box.right());
  EXPECT_GT(label.left(), spin.right());
  EXPECT_LE(label.right(), form->findChild<QGroupBox*>("gbFilters")->width());
  EXPECT_GT(form->width(), 363);
}

// Tab goes through the controls in the order of the form, the buttons last; the memo passes
// Tab on instead of taking it, and Tab from the last page's controls reaches the buttons.
TEST_F(OptionsWindow, TabOrderFollowsTheControlsFromTopToBottom) {
  Open(u"[Specific]\r\nBool8=1\r\nBool4=1\r\n");
  FForm->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FForm));
  Check("cbNumbers")->setFocus();
  auto* pages = Control<QTabWidget>("pgcOptions");
  const char* order[] = {"cbShortNames", "seShortNames", "cbCaps", "cbQuotes", "cbRegExprs", "meRegExprs",
                         "cbSpecialRepl", "btnOk", "btnCancel"};
  auto tabReaches = [this](const char* name) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    // A spin edit's focus lies in its inner line edit.
    if (focused != nullptr && qobject_cast<TSpinEdit*>(focused->parentWidget()) != nullptr) focused = focused->parentWidget();
    EXPECT_EQ(focused, Control(name)) << name << " got " << (focused ? focused->objectName().toStdString() : "none");
  };
  for (const char* name : order) tabReaches(name);
  pages->setCurrentIndex(1);
  Check("cbAutoSave")->setFocus();
  for (const char* name : {"seAutoSave", "cbAutoOpen", "cmbLatinWords", "btnOk", "btnCancel"}) tabReaches(name);
}

TEST_F(OptionsWindow, EnterPressesOk) {
  Open();
  Check("cbCaps")->setChecked(true);
  QTest::keyClick(Check("cbCaps"), Qt::Key_Return);
  EXPECT_TRUE(FHost.Plugin().Settings().IgnoreCapitalWords);
  ExpectReleased();
}

}  // namespace
}  // namespace lexovar::test
