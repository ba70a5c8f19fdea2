// Every window of the plug-in, in each shipped language, as a person sees it: no visible control
// covers another, and no label, check box, button or column header is cut below the size its
// text needs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>

#include "plugin/import/import_window.h"
#include "plugin/ui/about_window.h"
#include "plugin/ui/options_window.h"
#include "plugin/ui/report_window.h"
#include "plugin/ui/statistics_window.h"
#include "tests/ui/plugin_in_process.h"

namespace lexovar::test {
namespace {

// The named controls that a person sees now (the parts Qt makes inside a control are unnamed).
std::vector<QWidget*> VisibleControls(QWidget* window) {
  std::vector<QWidget*> controls;
  for (QWidget* control : window->findChildren<QWidget*>())
    if (!control->objectName().isEmpty() && !control->objectName().startsWith("qt_") && control->isVisibleTo(window))
      controls.push_back(control);
  return controls;
}

QString Describe(QWidget* control) {
  return control->objectName() + QStringLiteral(" %1,%2 %3x%4")
                                     .arg(control->x()).arg(control->y()).arg(control->width()).arg(control->height());
}

// The least size that shows the whole text: the size hint, or for a wrapping label the height
// its text takes at its width.
QSize NeededSize(QWidget* control) {
  const auto* label = qobject_cast<QLabel*>(control);
  if (label != nullptr && label->wordWrap()) return {0, label->heightForWidth(label->width())};
  return control->sizeHint();
}

void ExpectNothingCoveredOrCut(QWidget* window, const std::string& where) {
  const std::vector<QWidget*> controls = VisibleControls(window);
  for (size_t i = 0; i < controls.size(); ++i) {
    QWidget* control = controls[i];
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    for (size_t j = i + 1; j < controls.size(); ++j) {
      QWidget* other = controls[j];
      if (control->isAncestorOf(other) || other->isAncestorOf(control)) continue;
      const QRect otherArea(other->mapTo(window, QPoint(0, 0)), other->size());
      EXPECT_FALSE(area.intersects(otherArea)) << where << ": " << Describe(control).toStdString() << " and "
                                               << Describe(other).toStdString();
    }
    if (qobject_cast<QLabel*>(control) == nullptr && qobject_cast<QAbstractButton*>(control) == nullptr) continue;
    const QSize needed = NeededSize(control);
    EXPECT_TRUE(control->width() >= needed.width() && control->height() >= needed.height())
        << where << ": " << Describe(control).toStdString() << " needs " << needed.width() << "x" << needed.height();
  }
}

// A column header shows its whole caption, and the sort arrow beside it.
void ExpectHeadersWhole(QWidget* window, const std::string& where) {
  for (QHeaderView* header : window->findChildren<QHeaderView*>()) {
    if (!header->isVisibleTo(window)) continue;
    for (int section = 0; section < header->count(); ++section)
      EXPECT_GE(header->sectionSize(section), header->sectionSizeHint(section))
          << where << ": column " << header->model()->headerData(section, header->orientation()).toString().toStdString();
  }
}

// Each page of a window's tab control in turn; the window itself when it has none.
void ExpectEveryPageClean(QWidget* window, const std::string& where) {
  auto* tabs = window->findChild<QTabWidget*>();
  if (tabs == nullptr) return ExpectNothingCoveredOrCut(window, where);
  for (int page = 0; page < tabs->count(); ++page) {
    tabs->setCurrentIndex(page);
    ExpectNothingCoveredOrCut(window, where + " page " + std::to_string(page));
  }
}

TEST(WindowLayout, NoControlCoversAnotherOrIsCutInAnyLanguage) {
  for (const std::u16string language : {u"english", u"russian"}) {
    TPluginInProcess host;
    TemporaryFolder emptyHistories;
    host.Dialogs().FolderAnswer = QString::fromStdString(emptyHistories.Path());
    host.Send(HostMessageId::Run);
    host.Send(HostMessageId::LanguageChanged, reinterpret_cast<intptr_t>(language.c_str()));
    host.Plugin().ShowStatisticsWindow();
    host.Plugin().ShowOptionsWindow();
    host.Plugin().ShowAboutWindow();
    host.Plugin().ShowImportWindow(1);
    host.Plugin().ShowReportWindow();
    const std::pair<QWidget*, const char*> windows[] = {{host.Plugin().StatisticsForm(), "statistics"},
                                                        {host.Plugin().OptionsForm(), "options"},
                                                        {host.Plugin().AboutForm(), "about"},
                                                        {host.Plugin().ImportForm(), "import"},
                                                        {host.Plugin().ReportForm(), "report"}};
    for (const auto& [window, name] : windows) {
      ASSERT_NE(window, nullptr) << name;
      ASSERT_TRUE(window->isVisible()) << name;
      QCoreApplication::processEvents();
      const std::string where = QString::fromStdU16String(language).toStdString() + " " + name;
      ExpectEveryPageClean(window, where);
      ExpectHeadersWhole(window, where);
    }
    // The report's window grows for the two dates of "from – to".
    auto* span = host.Plugin().ReportForm()->findChild<QComboBox*>("cmbPeriodSpan");
    span->setCurrentIndex(3);
    emit span->activated(3);
    QCoreApplication::processEvents();
    ExpectNothingCoveredOrCut(host.Plugin().ReportForm(), QString::fromStdU16String(language).toStdString() + " report from-to");
  }
}

}  // namespace
}  // namespace lexovar::test
