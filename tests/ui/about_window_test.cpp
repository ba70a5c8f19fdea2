// The about window opened from the plug-in's menu: its texts, its closing and its one instance.
#include <gtest/gtest.h>

#include <filesystem>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "plugin/common/texts.h"
#include "plugin/ui/about_window.h"
#include "tests/ui/plugin_in_process.h"

namespace lexovar::test {
namespace {

// Looks the label up by object name anywhere under the form, so these checks depend on the object
// names the form sets, not on its layout.
QString LabelText(QWidget* form, const char* name) { return form->findChild<QLabel*>(name)->text(); }

TEST(AboutWindow, ShowsTitleVersionAuthorAndTheFixedTexts) {
  TPluginInProcess host;
  // The plug-in is started with the host's Run message before the window is asked for.
  host.Send(HostMessageId::Run);
  host.Plugin().ShowAboutWindow();
  TAboutForm* form = host.Plugin().AboutForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle().toStdU16String(), host.Plugin().Translate(u"About"));
  EXPECT_EQ(LabelText(form, "lblTitle"), "Lexovar II v2.2.0");
  EXPECT_EQ(LabelText(form, "lblAuthor").toStdU16String(), AuthorName);
  EXPECT_EQ(LabelText(form, "lblAuthorLabel"), QString::fromUtf8("Автор:"));
  EXPECT_TRUE(LabelText(form, "lblDescription").endsWith(QString::fromUtf8("Для вас!")));
  // blockCount counts paragraphs, so the thanks text must hold exactly ten lines; a trailing
  // newline would add an empty eleventh block.
  EXPECT_EQ(form->findChild<QPlainTextEdit*>("meThanks")->document()->blockCount(), 10);
  EXPECT_TRUE(form->findChild<QPlainTextEdit*>("meThanks")->isReadOnly());
  EXPECT_EQ(form->findChild<QPushButton*>("btnOk")->text(), "OK");
  EXPECT_GE(form->width(), 305);
  // Equal minimum and maximum sizes are what keep the window from being resized.
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "fixed size";
}

TEST(AboutWindow, OkAndEnterCloseItAndTheNextCommandOpensANewOne) {
  const std::function<void(TAboutForm*)> ways[] = {
      [](TAboutForm* form) { QTest::mouseClick(form->findChild<QPushButton*>("btnOk"), Qt::LeftButton); },
      [](TAboutForm* form) { QTest::keyClick(form, Qt::Key_Return); },
  };
  for (const auto& closeWindow : ways) {
    // Each way of closing gets a fresh host, so one run's window cannot affect the next.
    TPluginInProcess host;
    host.Send(HostMessageId::Run);
    host.Plugin().ShowAboutWindow();
    // QPointer turns null once the widget is deleted, which is how the end of the loop sees the
    // window destroyed.
    QPointer<QWidget> first(host.Plugin().AboutForm());
    host.Plugin().ShowAboutWindow();
    EXPECT_EQ(host.Plugin().AboutForm(), first.data()) << "one about window at a time";
    closeWindow(host.Plugin().AboutForm());
    // The plug-in forgets the window at once, but deletion waits until DeleteReleasedWindows runs
    // the pending deletes.
    EXPECT_EQ(host.Plugin().AboutForm(), nullptr);
    DeleteReleasedWindows();
    EXPECT_TRUE(first.isNull());
  }
}

TEST(AboutWindow, WithoutTranslationsTheCaptionSaysSoAndTheFixedTextsStay) {
  TPluginInProcess host;
  // The file is removed before Run, so the plug-in starts without translations: the caption falls
  // back to the fixed message, while the untranslated title label keeps its text.
  std::filesystem::remove(host.Folder() + "Translations.ini");
  host.Send(HostMessageId::Run);
  host.Plugin().ShowAboutWindow();
  EXPECT_EQ(host.Plugin().AboutForm()->windowTitle(), "No such string in translations file");
  EXPECT_EQ(LabelText(host.Plugin().AboutForm(), "lblTitle"), "Lexovar II v2.2.0");
}

}  // namespace
}  // namespace lexovar::test
