// The options window: the word filters, the user's patterns, autosave and auto-open. It shows
// the settings it is given and hands them back only on OK; Cancel, Escape and the close box
// drop every change.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "plugin/settings/settings.h"
#include "plugin/ui/dialogs.h"
#include "plugin/ui/plugin_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace lexovar {

class TSpinEdit;

class TOptionsForm : public TPluginWindow {
  Q_OBJECT

 public:
  using TranslateFunction = std::function<std::u16string(std::u16string_view)>;
  // The compile error of one pattern, empty when it compiles.
  using PatternCheckFunction = std::function<std::u16string(std::u16string_view)>;

  // The longest autosave period in minutes whose milliseconds a 32-bit timer interval holds.
  static constexpr int32_t MaxAutoSaveMinutes = INT32_MAX / 60000;

  // onApply runs after OK hid the window; onClosed after Cancel, Escape or the close box.
  TOptionsForm(TranslateFunction onTranslate, std::function<void(TOptionsForm*)> onApply,
               std::function<void(QWidget*)> onClosed, PatternCheckFunction onCheckPattern, IDialogs& dialogs);

  void SetButtonCaptions(const QString& ok, const QString& cancel);
  // The controls' values and enabled states; patterns fill the memo.
  void SetValues(const TSettings& settings, const TPatternList& patterns);
  // The edited settings (the filters, the short-word length, autosave and auto-open) into `settings`.
  void ApplyTo(TSettings& settings) const;
  // The memo's lines.
  TPatternList Patterns() const;

 private:
  void BuildFiltersPage(QWidget* page);
  void BuildMiscPage(QWidget* page);
  void SetTabOrder();
  void cbAutoSaveClick();
  void cbRegExprsClick();
  void btnOkClick();
  // False after showing the first pattern that does not compile.
  bool PatternsCompile();

  std::function<void(TOptionsForm*)> FOnApply;
  PatternCheckFunction FOnCheckPattern;
  IDialogs& FDialogs;

  QTabWidget* pgcOptions;
  QWidget* tsFilters;
  QWidget* tsMisc;
  QGroupBox* gbFilters;
  QCheckBox* cbNumbers;
  QCheckBox* cbShortNames;
  TSpinEdit* seShortNames;
  QLabel* lblShortNames;
  QCheckBox* cbCaps;
  QCheckBox* cbQuotes;
  QCheckBox* cbRegExprs;
  QPlainTextEdit* meRegExprs;
  QCheckBox* cbSpecialRepl;
  QLabel* lblRegExprDesc;
  QCheckBox* cbAutoSave;
  QLabel* lblAutoSave;
  TSpinEdit* seAutoSave;
  QCheckBox* cbAutoOpen;
  // The Snowball language of word families for words in Latin letters.
  QLabel* lblLatinWords;
  QComboBox* cmbLatinWords;
  QPushButton* btnOk;
  QPushButton* btnCancel;
};

}  // namespace lexovar
