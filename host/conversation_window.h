// A chat with one contact or a conference room: the history, an input box, Send, and the
// plug-ins' buttons in the tool bar.
#pragma once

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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  PluginHost& FHost;
  Conversation FConversation;
  HostLanguage FLanguage;
  QToolBar* FToolBar;
  QPlainTextEdit* FHistory;
  QPlainTextEdit* FInput;
  QPushButton* FSend;
};

}  // namespace lexovar::host
