// A chat with one contact or a conference room: the history, an input box, Send, and the
// plug-ins' buttons in the tool bar.
#pragma once

#include <functional>
#include <map>

#include <QDateTime>
#include <QMainWindow>

#include "host/host_texts.h"
#include "host/plugin_host.h"

class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace lexovar::host {

class ConversationWindow : public QMainWindow {
  Q_OBJECT

 public:
  ConversationWindow(PluginHost& host, Conversation conversation, HostLanguage language);

  const Conversation& Subject() const { return FConversation; }
  // A plug-in's button; a click tells the plug-in which conversation it came from.
  void AddPluginButton(const QIcon& icon, const QString& hint);
  void Retranslate(HostLanguage language);
  // Sends the input box's text (nothing when it is empty) and moves it to the history.
  void SendInput();
  // A conversation over the network sends through `sender`, which hands the text to the plug-in
  // once the server has taken it; without one the text goes to the plug-in at once.
  void SetSender(std::function<void(const QString& text)> sender) { FSender = std::move(sender); }
  // Adds a message to the history view, with its time stamp; a very long one is shown cut.
  void AppendLine(const QDateTime& time, const QString& who, const QString& text);
  // The whole text of a message shown cut, by a block (line) of the history view it covers;
  // empty for a message shown whole.
  QString WholeMessageAt(int block) const;
  void ShowWholeMessage(int block);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct CutMessage {
    int lastBlock;
    QString text;
  };
  void ShowHistoryMenu(const QPoint& position);

  PluginHost& FHost;
  Conversation FConversation;
  HostLanguage FLanguage;
  QToolBar* FToolBar;
  QPlainTextEdit* FHistory;
  QPlainTextEdit* FInput;
  QPushButton* FSend;
  std::function<void(const QString& text)> FSender;
  std::map<int, CutMessage> FCutMessages;  // by the first block of its line
};

}  // namespace lexovar::host
