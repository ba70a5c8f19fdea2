// What the options and about windows share: a modeless top-level window with the plug-in's font, a
// default button for Enter, Escape to close, and a callback once the window has closed.
#include "plugin/ui/plugin_window.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>

namespace lexovar {

QFont PluginFont(int pixelHeight, bool bold) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  return font;
}

TPluginWindow::TPluginWindow(std::function<void(QWidget*)> onClosed)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      FOnClosed(std::move(onClosed)) {
  setFont(PluginFont(11));
}

void TPluginWindow::SetDefaultButton(QPushButton* button) {
  FDefaultButton = button;
  button->setDefault(true);
}

void TPluginWindow::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && FDefaultButton != nullptr) {
    FDefaultButton->click();
    return;
  }
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TPluginWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (FOnClosed) FOnClosed(this);
}

void TPluginWindow::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (FCentred || screen() == nullptr) return;
  FCentred = true;
  QRect frame = frameGeometry();
  frame.moveCenter(screen()->availableGeometry().center());
  move(frame.topLeft());
}

}  // namespace lexovar
