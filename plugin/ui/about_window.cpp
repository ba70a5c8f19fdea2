// The about window: title and version, a short description, the author, the tester and the
// acknowledgements.
#include "plugin/ui/about_window.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

namespace lexovar {

namespace {

// Each line ends in an explicit newline, so the label breaks the text where it is written, not at
// the window's width.
const char16_t* const Description =
    u"Для тех, кого всегда волновал уровень развития речи.\n"
    u"Для тех, у кого в душе есть статистическая жилка.\n"
    u"Для тех, кому эта затея покажется просто забавной.\n"
    u"Для вас!";
const char16_t* const Tester = u"Beta-клуб";
const char16_t* const Thanks =
    u"Автору и разработчикам QIP Infium —\n"
    u"за мессенджер, ради которого всё затевалось.\n"
    u"Автору библиотеки контейнеров для словаря\n"
    u"(она так и осталась версией 1.0).\n"
    u"Автору обёртки для библиотеки\n"
    u"регулярных выражений.\n"
    u"Посетителям форума QIP — за поддержку,\n"
    u"тестирование и отзывы.\n"
    u"И, конечно, алфавиту —\n"
    u"за предоставленные буквы!";

// The starting client size; SetTexts fixes the window at this size, or larger where the layout
// needs it.
constexpr int ClientWidth = 305;
constexpr int ClientHeight = 336;

// The label is parented to `parent`, so Qt deletes it with the window; the object name lets
// findChild locate it.
QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, const QFont& font) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFont(font);
  return label;
}

// The bold blue captions before the author, the tester and the acknowledgements.
QLabel* MakeHeading(QWidget* parent, const char* name, const QString& text) {
  QLabel* label = MakeLabel(parent, name, text, PluginFont(11, true));
  label->setStyleSheet(QStringLiteral("color: blue;"));
  return label;
}

// Room for every line without scrolling, whatever the font's metrics.
void FitToText(QPlainTextEdit* edit) {
  // Measures with the edit's own font, so HandwritingFont must already be set when this runs.
  const QFontMetrics metrics(edit->font());
  int width = 0;
  const QStringList lines = edit->toPlainText().split(u'\n');
  for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
  // A slanted font reaches past its advance: one more character's width of room.
  const int margins = 2 * (static_cast<int>(edit->document()->documentMargin()) + edit->frameWidth()) + 4;
  // For example, a widest line of 200 pixels, margins of 12 and an average character of 7 give a
  // minimum width of 219; eight lines of spacing 18 give 144 + 12 = 156.
  edit->setMinimumSize(width + margins + metrics.averageCharWidth(),
                       metrics.lineSpacing() * static_cast<int>(lines.size()) + margins);
  // The minimum size already holds every line, so scroll bars would only take room from the text.
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QFont HandwritingFont() {
  QFont font = PluginFont(12);
  font.setItalic(true);
  return font;
}

}  // namespace

TAboutForm::TAboutForm(std::function<void(QWidget*)> onClosed) : TPluginWindow(std::move(onClosed)) {
  lblTitle = MakeLabel(this, "lblTitle", QString(), PluginFont(12, true));
  lblTitle->setAlignment(Qt::AlignCenter);

  QLabel* lblDescription = MakeLabel(this, "lblDescription", QString::fromUtf16(Description), font());

  lblAuthor = MakeLabel(this, "lblAuthor", QString(), HandwritingFont());
  lblAuthor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QLabel* lblTesting = MakeLabel(this, "lblTesting", QString::fromUtf16(Tester), HandwritingFont());
  lblTesting->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* people = new QGridLayout;
  people->addWidget(MakeHeading(this, "lblAuthorLabel", QStringLiteral("Автор:")), 0, 0);
  people->addWidget(lblAuthor, 0, 1);
  people->addWidget(MakeHeading(this, "lblTestingLabel", QStringLiteral("Тестирование:")), 1, 0);
  people->addWidget(lblTesting, 1, 1);
  people->setColumnStretch(1, 1);

  QLabel* lblThanksLabel = MakeHeading(this, "lblThanksLabel", QStringLiteral("Благодарности:"));
  lblThanksLabel->setAlignment(Qt::AlignCenter);

  auto* meThanks = new QPlainTextEdit(QString::fromUtf16(Thanks), this);
  meThanks->setObjectName(QStringLiteral("meThanks"));
  meThanks->setFont(HandwritingFont());
  meThanks->setReadOnly(true);
  meThanks->setFrameShape(QFrame::NoFrame);
  // With the Window role and no viewport fill, the edit reads as part of the window's background,
  // not as an input box.
  meThanks->setBackgroundRole(QPalette::Window);
  meThanks->viewport()->setAutoFillBackground(false);
  meThanks->setFocusPolicy(Qt::NoFocus);
  // Without wrapping, each newline in Thanks is exactly one row, which is what FitToText counts.
  meThanks->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Called after the font and NoFrame are set: it reads both the font's metrics and frameWidth.
  FitToText(meThanks);

  btnOk = new QPushButton(this);
  btnOk->setObjectName(QStringLiteral("btnOk"));
  btnOk->setMinimumWidth(75);
  SetDefaultButton(btnOk);
  connect(btnOk, &QPushButton::clicked, this, &TAboutForm::btnOkClick);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOk);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->addWidget(lblTitle);
  layout->addWidget(lblDescription);
  layout->addLayout(people);
  layout->addWidget(lblThanksLabel);
  // Stretch 1 gives any spare height to the acknowledgements; the other rows keep their natural
  // height.
  layout->addWidget(meThanks, 1);
  layout->addLayout(buttons);

  resize(ClientWidth, ClientHeight);
}

void TAboutForm::SetTexts(const QString& title, const QString& author, const QString& caption, const QString& ok) {
  lblTitle->setText(title);
  lblAuthor->setText(author);
  setWindowTitle(caption);
  btnOk->setText(ok);
  // Set after the texts because minimumSizeHint depends on them; expandedTo takes the larger value
  // per side, so a hint of 320x300 gives a fixed 320x336.
  setFixedSize(QSize(ClientWidth, ClientHeight).expandedTo(minimumSizeHint()));
}

void TAboutForm::btnOkClick() { close(); }

}  // namespace lexovar
