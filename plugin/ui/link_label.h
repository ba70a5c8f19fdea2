// A label that reads and acts like a link: blue, underlined, hand cursor, clicked by the mouse.
#pragma once

#include <QLabel>

namespace lexovar {

class TLinkLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TLinkLabel(QWidget* parent = nullptr);

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace lexovar
