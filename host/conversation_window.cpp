// A chat with one contact or a conference room: the history, an input box, Send, and the plug-ins'
// buttons in the tool bar.
#include "host/conversation_window.h"

#include <memory>

#include <QAction>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

#include "host/window_texts.h"

namespace lexovar::host {

namespace {

// Laying out a long line without spaces takes seconds: the history shows the start of a longer
// message, and the whole of it on request.
constexpr qsizetype kShownCharacters = 2000;

}  // namespace

// FToolBar comes from addToolBar, which puts it in the window right away. The other widgets are
// created without a parent and get one when the splitter and layout below take them.
ConversationWindow::ConversationWindow(PluginHost& host, Conversation conversation, HostLanguage language)
    : FHost(host),
      FConversation(std::move(conversation)),
      FLanguage(language),
      FToolBar(addToolBar(QString())),
      FHistory(new QPlainTextEdit),
      FInput(new QPlainTextEdit),
      FSend(new QPushButton) {
  setObjectName(FConversation.conference ? "conferenceWindow" : "chatWindow");
  // Qt deletes the window when it is closed, so any pointer held to it must not be used after
  // that.
  setAttribute(Qt::WA_DeleteOnClose);
  FToolBar->setObjectName("conversationToolBar");
  FToolBar->setMovable(false);
  FHistory->setObjectName("historyView");
  FHistory->setReadOnly(true);
  // A custom context menu lets ShowHistoryMenu add "show whole message" to the standard entries.
  FHistory->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(FHistory, &QWidget::customContextMenuRequested, this, &ConversationWindow::ShowHistoryMenu);
  FInput->setObjectName("messageInput");
  // This lets eventFilter see the input box's key presses before the box handles them.
  FInput->installEventFilter(this);
  FSend->setObjectName("sendButton");
  connect(FSend, &QPushButton::clicked, this, &ConversationWindow::SendInput);

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->addWidget(FHistory);
  auto* inputArea = new QWidget;
  auto* inputLayout = new QVBoxLayout(inputArea);
  inputLayout->setContentsMargins(0, 0, 0, 0);
  inputLayout->addWidget(FInput);
  inputLayout->addWidget(FSend, 0, Qt::AlignRight);
  splitter->addWidget(inputArea);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  resize(520, 420);
  // Called last because it sets texts on FSend and the window title, which need the members set
  // above.
  Retranslate(language);
}

void ConversationWindow::AddPluginButton(const QIcon& icon, const QString& hint) {
  auto* button = FToolBar->addAction(icon, hint);
  button->setObjectName("pluginButton");
  button->setToolTip(hint);
  // The lambda captures `this`, and the button belongs to this window's tool bar, so a click can't
  // outlive the conversation it reports.
  connect(button, &QAction::triggered, this, [this] { FHost.ClickButton(FConversation); });
}

void ConversationWindow::Retranslate(HostLanguage language) {
  FLanguage = language;
  FSend->setText(WindowText(language, HostTextId::Send));
  if (FConversation.conference) {
    setWindowTitle(WindowText(language, HostTextId::ConferenceTitle).arg(ToQString(FConversation.room)));
  } else {
    // A chat is titled "name (id) — protocol". Only a conference title comes from the translated
    // texts.
    setWindowTitle(QString("%1 (%2) — %3")
                       .arg(ToQString(FConversation.contactName), ToQString(FConversation.contactId),
                            ToQString(FConversation.protocol)));
  }
}

void ConversationWindow::SendInput() {
  const QString text = FInput->toPlainText();
  // A text that is empty or all whitespace is neither sent nor cleared.
  if (text.trimmed().isEmpty()) return;
  if (FSender) {
    // The sender gets the text with its plain \n line breaks. Only the direct path converts them
    // to CR LF.
    FSender(text);
  } else {
    // The messenger's line breaks are CR LF, as the plug-in expects of a message text.
    FHost.SendMessage(FConversation, FromQString(QString(text).replace(u'\n', QStringLiteral("\r\n"))));
  }
  // The history shows the text at once in both paths, with its \n breaks and with the current
  // local time.
  AppendLine(QDateTime::currentDateTime(), WindowText(FLanguage, HostTextId::Me), text);
  FInput->clear();
}

void ConversationWindow::AppendLine(const QDateTime& time, const QString& who, const QString& text) {
  const bool today = time.date() == QDate::currentDate();
  // A message from today shows only "HH:mm". An older one shows the full date too, such as
  // "2020-01-31 09:05".
  const QString stamp = time.toString(today ? "HH:mm" : "yyyy-MM-dd HH:mm");
  QString shown = text;
  // A 2500-character message is shown as its first 2000 characters plus the cut note, which
  // receives 500, the number of characters left out.
  if (text.size() > kShownCharacters) {
    shown = text.left(kShownCharacters) +
            WindowText(FLanguage, HostTextId::MessageCut).arg(text.size() - kShownCharacters);
  }
  // An empty document already has one block, and the first append fills that block instead of
  // adding a new one. So the new line starts at block 0 when the document is empty, and at the
  // current block count otherwise.
  const int firstBlock = FHistory->document()->isEmpty() ? 0 : FHistory->blockCount();
  FHistory->appendPlainText(QString("[%1] %2: %3").arg(stamp, who, shown));
  // The message's line can span several blocks because of the line breaks in its text. The last
  // block is read after the append.
  if (shown.size() != text.size()) FCutMessages[firstBlock] = CutMessage{FHistory->blockCount() - 1, text};
}

QString ConversationWindow::WholeMessageAt(int block) const {
  // upper_bound finds the first cut message that starts after `block`, so the entry before it is
  // the last one starting at or before `block`. For example, with entries starting at 3 (last
  // block 5) and 10: block 4 finds 3 and its text, while block 7 finds 3 but lies past 5 and gets
  // empty.
  auto found = FCutMessages.upper_bound(block);
  if (found == FCutMessages.begin()) return {};
  --found;
  return block <= found->second.lastBlock ? found->second.text : QString();
}

void ConversationWindow::ShowWholeMessage(int block) {
  const QString text = WholeMessageAt(block);
  // Only cut messages have a whole text to show. Any other block opens nothing.
  if (text.isEmpty()) return;
  // The dialog is parented to the window and deletes itself on close. show() doesn't block, so
  // several dialogs can be open at once.
  auto* dialog = new QDialog(this);
  dialog->setObjectName("wholeMessageDialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowTitle(WindowText(FLanguage, HostTextId::ShowWholeMessage));
  auto* view = new QPlainTextEdit(dialog);
  view->setObjectName("wholeMessageView");
  view->setReadOnly(true);
  view->setPlainText(text);
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(view);
  dialog->resize(640, 480);
  dialog->show();
}

void ConversationWindow::ShowHistoryMenu(const QPoint& position) {
  // The caller owns the menu that createStandardContextMenu returns. The unique_ptr deletes it
  // after exec, which blocks until the menu closes.
  std::unique_ptr<QMenu> menu(FHistory->createStandardContextMenu(position));
  // The block is taken from the click position, not from the text cursor. The lambda below
  // captures it by value.
  const int block = FHistory->cursorForPosition(position).blockNumber();
  if (!WholeMessageAt(block).isEmpty()) {
    QAction* whole = menu->addAction(WindowText(FLanguage, HostTextId::ShowWholeMessage));
    connect(whole, &QAction::triggered, this, [this, block] { ShowWholeMessage(block); });
  }
  menu->exec(FHistory->mapToGlobal(position));
}

// Enter sends, as in every messenger; Shift+Enter starts a new line.
bool ConversationWindow::eventFilter(QObject* watched, QEvent* event) {
  // Other objects and other events go on to the base class.
  if (watched != FInput || event->type() != QEvent::KeyPress) return QMainWindow::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Returning false lets the input box handle Shift+Enter, which inserts a newline, and every
  // other key. Returning true below swallows Enter so that no newline reaches the box.
  if (!enter || key->modifiers().testFlag(Qt::ShiftModifier)) return false;
  SendInput();
  return true;
}

}  // namespace lexovar::host
