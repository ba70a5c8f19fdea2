// What the options and about windows share: a modeless top-level window with the plug-in's font,
// a default button for Enter, Escape to close, and a callback once the window has closed.
#pragma once

#include <functional>

#include <QWidget>

class QPushButton;

namespace lexovar {

class TPluginWindow : public QWidget {
  Q_OBJECT

 public:
  // onClosed runs after the window closed by the close box, Escape or a closing button; the
  // plug-in releases the window from there (with deleteLater, never directly).
  explicit TPluginWindow(std::function<void(QWidget*)> onClosed);

 protected:
  // Enter presses this button unless the focused control takes Enter itself.
  void SetDefaultButton(QPushButton* button);
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The first show puts the window in the middle of its screen.
  void showEvent(QShowEvent* event) override;

 private:
  std::function<void(QWidget*)> FOnClosed;
  QPushButton* FDefaultButton = nullptr;
  bool FCentred = false;
};

// The dialog font: the default sans family at the given pixel height.
QFont PluginFont(int pixelHeight, bool bold = false);

}  // namespace lexovar
