// The about window: title and version, a short description, the author, the tester and the
// acknowledgements. Apart from the caption and the button its texts are fixed.
#pragma once

#include <functional>

#include <QString>

#include "plugin/ui/plugin_window.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace lexovar {

class TAboutForm : public TPluginWindow {
  Q_OBJECT

 public:
  explicit TAboutForm(std::function<void(QWidget*)> onClosed);

  // lblTitle, lblAuthor, the window caption and btnOk.
  void SetTexts(const QString& title, const QString& author, const QString& caption, const QString& ok);

 private:
  void btnOkClick();

  QLabel* lblTitle;
  QLabel* lblAuthor;
  QPushButton* btnOk;
};

}  // namespace lexovar
