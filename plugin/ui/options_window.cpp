// The options window: the word filters, the user's patterns, autosave and auto-open.
#include "plugin/ui/options_window.h"

#include <algorithm>

#include <QCheckBox>
#include <QGroupBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "platform/text_file.h"
#include "plugin/common/texts.h"
#include "plugin/insights/word_families.h"
#include "plugin/l10n/text_ids.h"
#include "plugin/ui/spin_edit.h"

namespace lexovar {

namespace {

// The window's least client size; SetButtonCaptions only ever grows it from here, never shrinks
// it.
constexpr int ClientWidth = 363;
constexpr int ClientHeight = 360;
// Room left of the controls that belong to the check box above them.
constexpr int Indent = 16;

// Gives the widget its object name and returns the same pointer, so each control is created and
// named in one expression.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// The translation of `id` as a QString; the constructor uses it for every caption it sets, and
// keeps no translate function after that.
QString Text(const TOptionsForm::TranslateFunction& translate, std::u16string_view id) {
  return QString::fromStdU16String(translate(id));
}

// A row of controls 2 pixels apart: pushed to the left, or the last one filling the row.
QHBoxLayout* Row(int indent, std::initializer_list<QWidget*> widgets, bool fill = false) {
  auto* row = new QHBoxLayout;
  row->setSpacing(2);
  if (indent > 0) row->addSpacing(indent);
  for (QWidget* widget : widgets) row->addWidget(widget);
  // With `fill` the last widget's stretch of 1 takes the row's spare width; otherwise a trailing
  // stretch takes it, and the widgets stay at the left.
  if (fill) row->setStretch(row->count() - 1, 1);
  else row->addStretch();
  return row;
}

// Puts the patterns into the memo one per line: {"a", "b"} becomes "a\nb", which Patterns splits
// back into lines when OK is pressed.
QString JoinLines(const TPatternList& lines) {
  QStringList joined;
  for (const std::u16string& line : lines) joined << QString::fromStdU16String(line);
  return joined.join(u'\n');
}

}  // namespace

// Builds both pages before setting any caption, because the check boxes and labels that get their
// texts below are created inside BuildFiltersPage and BuildMiscPage.
TOptionsForm::TOptionsForm(TranslateFunction onTranslate, std::function<void(TOptionsForm*)> onApply,
                           std::function<void(QWidget*)> onClosed, PatternCheckFunction onCheckPattern,
                           IDialogs& dialogs)
    : TPluginWindow(std::move(onClosed)),
      FOnApply(std::move(onApply)),
      FOnCheckPattern(std::move(onCheckPattern)),
      FDialogs(dialogs) {
  pgcOptions = Named(new QTabWidget(this), "pgcOptions");
  tsFilters = Named(new QWidget, "tsFilters");
  tsMisc = Named(new QWidget, "tsMisc");
  pgcOptions->addTab(tsFilters, Text(onTranslate, LangId::Filters));
  pgcOptions->addTab(tsMisc, Text(onTranslate, LangId::Misc));
  BuildFiltersPage(tsFilters);
  BuildMiscPage(tsMisc);

  gbFilters->setTitle(Text(onTranslate, LangId::Ignores));
  // Each check box with its text id; the pairs span both pages, so the autosave and auto-open
  // boxes are captioned here as well.
  const std::pair<QCheckBox*, std::u16string_view> boxes[] = {
      {cbNumbers, LangId::IgnoreNumbs}, {cbShortNames, LangId::IgnoreShort},   {cbCaps, LangId::IgnoreCaps},
      {cbQuotes, LangId::IgnoreQuotes}, {cbRegExprs, LangId::IgnoreRegExps},   {cbAutoSave, LangId::AutoSave},
      {cbAutoOpen, LangId::AutoOpen},   {cbSpecialRepl, LangId::SpecialReplace}};
  for (const auto& [box, id] : boxes) box->setText(Text(onTranslate, id));
  const std::pair<QLabel*, std::u16string_view> labels[] = {{lblShortNames, LangId::Symbols},
                                                            {lblAutoSave, LangId::TimerPeriod},
                                                            {lblRegExprDesc, LangId::RegExpDesc},
                                                            {lblLatinWords, LangId::LatinWordsLang}};
  for (const auto& [label, id] : labels) label->setText(Text(onTranslate, id));

  btnOk = Named(new QPushButton(this), "btnOk");
  btnCancel = Named(new QPushButton(this), "btnCancel");
  // Both buttons get the same least width, and auto-default lets whichever has focus take Enter.
  for (QPushButton* button : {btnOk, btnCancel}) {
    button->setMinimumWidth(75);
    button->setAutoDefault(true);
  }
  // Through TPluginWindow, Enter anywhere in the window clicks OK, so OK's pattern check runs
  // before anything is applied.
  SetDefaultButton(btnOk);
  connect(btnOk, &QPushButton::clicked, this, &TOptionsForm::btnOkClick);
  // Cancel only closes the window. The close event then runs onClosed, and the edits are never
  // read.
  connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addSpacing(40);
  buttons->addWidget(btnOk);
  buttons->addStretch();
  buttons->addWidget(btnCancel);
  buttons->addSpacing(27);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(pgcOptions, 1);
  layout->addLayout(buttons);

  // This runs only after the buttons exist, because the tab chain ends at OK and Cancel.
  SetTabOrder();
  pgcOptions->setCurrentIndex(0);
  resize(ClientWidth, ClientHeight);
}

void TOptionsForm::BuildFiltersPage(QWidget* page) {
  gbFilters = Named(new QGroupBox(page), "gbFilters");
  cbNumbers = Named(new QCheckBox(gbFilters), "cbNumbers");
  cbShortNames = Named(new QCheckBox(gbFilters), "cbShortNames");
  seShortNames = Named(new TSpinEdit(gbFilters), "seShortNames");
  // Any 32-bit length can be typed here; unlike the autosave field, this one gets no clamp on
  // focus loss.
  seShortNames->SetRange(INT32_MIN, INT32_MAX);
  seShortNames->setFixedWidth(66);
  lblShortNames = Named(new QLabel(gbFilters), "lblShortNames");
  cbCaps = Named(new QCheckBox(gbFilters), "cbCaps");
  cbQuotes = Named(new QCheckBox(gbFilters), "cbQuotes");
  cbRegExprs = Named(new QCheckBox(gbFilters), "cbRegExprs");
  meRegExprs = Named(new QPlainTextEdit(gbFilters), "meRegExprs");
  meRegExprs->setLineWrapMode(QPlainTextEdit::NoWrap);
  meRegExprs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  meRegExprs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  meRegExprs->setTabChangesFocus(true);
  meRegExprs->setMinimumHeight(89);
  cbSpecialRepl = Named(new QCheckBox(gbFilters), "cbSpecialRepl");
  lblRegExprDesc = Named(new QLabel(gbFilters), "lblRegExprDesc");
  lblRegExprDesc->setWordWrap(true);
  // The description is shown in the palette's placeholder colour, so it reads as a hint rather
  // than a control.
  lblRegExprDesc->setForegroundRole(QPalette::PlaceholderText);
  connect(cbRegExprs, &QCheckBox::toggled, this, &TOptionsForm::cbRegExprsClick);

  auto* group = new QVBoxLayout(gbFilters);
  group->setSpacing(4);
  group->addWidget(cbNumbers);
  group->addLayout(Row(0, {cbShortNames, seShortNames, lblShortNames}));
  group->addWidget(cbCaps);
  group->addWidget(cbQuotes);
  group->addWidget(cbRegExprs);
  // The memo's row has stretch 1, so it takes all the extra height the group box gets.
  group->addLayout(Row(Indent, {meRegExprs}, true), 1);
  group->addLayout(Row(Indent, {cbSpecialRepl}));
  group->addLayout(Row(Indent, {lblRegExprDesc}, true));

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(gbFilters);
}

void TOptionsForm::BuildMiscPage(QWidget* page) {
  cbAutoSave = Named(new QCheckBox(page), "cbAutoSave");
  lblAutoSave = Named(new QLabel(page), "lblAutoSave");
  seAutoSave = Named(new TSpinEdit(page), "seAutoSave");
  // The period runs from 5 to MaxAutoSaveMinutes minutes, where INT32_MAX / 60000 = 35791.
  seAutoSave->SetRange(5, MaxAutoSaveMinutes);
  seAutoSave->SetClampOnFocusLost(true);
  seAutoSave->setFixedWidth(73);
  cbAutoOpen = Named(new QCheckBox(page), "cbAutoOpen");
  lblLatinWords = Named(new QLabel(page), "lblLatinWords");
  cmbLatinWords = Named(new QComboBox(page), "cmbLatinWords");
  // Each language is listed with its first letter raised ("english" shows as "English"), while the
  // item data keeps the lower-case name that is stored and looked up.
  for (const std::string& language : LatinStemmerLanguages()) {
    QString name = QString::fromStdString(language);
    name[0] = name[0].toUpper();
    cmbLatinWords->addItem(name, QString::fromStdString(language));
  }
  // The label's mnemonic moves focus to the combo box.
  lblLatinWords->setBuddy(cmbLatinWords);
  connect(cbAutoSave, &QCheckBox::toggled, this, &TOptionsForm::cbAutoSaveClick);

  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(3, 3, 3, 3);
  layout->addWidget(cbAutoSave);
  layout->addLayout(Row(19, {lblAutoSave, seAutoSave}));
  layout->addWidget(cbAutoOpen);
  layout->addLayout(Row(0, {lblLatinWords, cmbLatinWords}));
  layout->addStretch();
}

void TOptionsForm::SetTabOrder() {
  const QWidget* order[] = {cbNumbers, cbShortNames, seShortNames, cbCaps,   cbQuotes,   cbRegExprs, meRegExprs,
                            cbSpecialRepl, cbAutoSave, seAutoSave, cbAutoOpen, cmbLatinWords, btnOk, btnCancel};
  // The loop stops at i + 1 < size, so the 14 widgets give 13 links. const_cast is needed because
  // the array holds const pointers.
  for (size_t i = 0; i + 1 < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
}

void TOptionsForm::SetButtonCaptions(const QString& ok, const QString& cancel) {
  btnOk->setText(ok);
  btnCancel->setText(cancel);
  // The wrapped description needs more lines when the texts are long; the window grows by as
  // much as the pages need at its width, so the memo keeps its least height.
  const int width = std::max(ClientWidth, minimumSizeHint().width());
  // Takes the largest of the base height, the layout's least height, and the height it needs at
  // `width`, so longer button or description texts make the window taller instead of squeezing the
  // memo.
  const int height = std::max({ClientHeight, minimumSizeHint().height(), layout()->minimumHeightForWidth(width)});
  setFixedSize(width, height);
}

void TOptionsForm::SetValues(const TSettings& settings, const TPatternList& patterns) {
  cbNumbers->setChecked(settings.IgnoreNumbers);
  cbShortNames->setChecked(settings.IgnoreShortWords);
  cbCaps->setChecked(settings.IgnoreCapitalWords);
  cbQuotes->setChecked(settings.IgnoreQuotedLines);
  cbRegExprs->setChecked(settings.ApplyUserPatterns);
  seShortNames->SetValue(settings.ShortWordLength);
  cbAutoSave->setChecked(settings.AutoSave);
  seAutoSave->SetValue(settings.AutoSaveMinutes);
  cbSpecialRepl->setChecked(settings.ReplaceByFirstGroup);
  cbAutoOpen->setChecked(settings.OpenChatAccount);
  meRegExprs->setPlainText(JoinLines(patterns));
  const int latin = cmbLatinWords->findData(QString::fromStdString(settings.LatinWordsLanguage));
  // An empty or unlisted stored language falls back to English. This matches ApplyTo, which stores
  // English as an empty string.
  cmbLatinWords->setCurrentIndex(latin >= 0 ? latin : cmbLatinWords->findData(QStringLiteral("english")));
  // setChecked emits toggled only when the state changes; calling both handlers here sets the
  // enabled states even when a box already had the value it was given.
  cbAutoSaveClick();
  cbRegExprsClick();
}

void TOptionsForm::ApplyTo(TSettings& settings) const {
  settings.IgnoreNumbers = cbNumbers->isChecked();
  settings.IgnoreShortWords = cbShortNames->isChecked();
  settings.IgnoreCapitalWords = cbCaps->isChecked();
  settings.IgnoreQuotedLines = cbQuotes->isChecked();
  settings.ApplyUserPatterns = cbRegExprs->isChecked();
  settings.ReplaceByFirstGroup = cbSpecialRepl->isChecked();
  settings.OpenChatAccount = cbAutoOpen->isChecked();
  // The short-word length is taken from the spin edit as it stands; only the autosave period below
  // is clamped.
  settings.ShortWordLength = seShortNames->Value(0);
  settings.AutoSave = cbAutoSave->isChecked();
  // The stored period always stays within 5..35791, so the milliseconds fit a 32-bit interval:
  // 35791 * 60000 = 2147460000, which is at most 2147483647.
  settings.AutoSaveMinutes = std::clamp(seAutoSave->Value(seAutoSave->Minimum()), seAutoSave->Minimum(), seAutoSave->Maximum());
  // English, the first choice's default, is kept as no choice: a record that never changed it stays as it was.
  const std::string latin = cmbLatinWords->currentData().toString().toStdString();
  // The patterns are not written here; callers take them from Patterns separately.
  settings.LatinWordsLanguage = latin == "english" ? std::string() : latin;
}

TPatternList TOptionsForm::Patterns() const { return SplitLines(meRegExprs->toPlainText().toStdU16String()); }

void TOptionsForm::cbAutoSaveClick() {
  lblAutoSave->setEnabled(cbAutoSave->isChecked());
  seAutoSave->setEnabled(cbAutoSave->isChecked());
}

void TOptionsForm::cbRegExprsClick() {
  meRegExprs->setEnabled(cbRegExprs->isChecked());
  cbSpecialRepl->setEnabled(cbRegExprs->isChecked());
}

bool TOptionsForm::PatternsCompile() {
  // Nothing is checked when user patterns are switched off or no checker was given; the memo is
  // then accepted as it is.
  if (!cbRegExprs->isChecked() || !FOnCheckPattern) return true;
  for (const std::u16string& pattern : Patterns()) {
    // Blank lines are skipped and never reach the checker.
    if (pattern.empty()) continue;
    const std::u16string error = FOnCheckPattern(pattern);
    if (error.empty()) continue;
    // Only the first failing pattern is reported. The window stays open with every edit kept, so
    // the user can correct it.
    FDialogs.ShowError(this, QString::fromUtf16(Title.data(), Title.size()), QString::fromStdU16String(error));
    return false;
  }
  return true;
}

void TOptionsForm::btnOkClick() {
  // A failed check leaves the window shown and onApply uncalled.
  if (!PatternsCompile()) return;
  // hide, unlike close, sends no close event, so OK runs onApply and not onClosed.
  hide();
  if (FOnApply) FOnApply(this);
}

}  // namespace lexovar
