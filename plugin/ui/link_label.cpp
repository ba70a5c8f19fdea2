// A label that reads and acts like a link: blue, underlined, hand cursor, clicked by the mouse.
#include "plugin/ui/link_label.h"

#include <QMouseEvent>

namespace lexovar {

TLinkLabel::TLinkLabel(QWidget* parent) : QLabel(parent) {
  // Only the underline is set here; family and size still come from the window.
  QFont linkFont;
  linkFont.setUnderline(true);
  setFont(linkFont);
  QPalette linkPalette = palette();
  linkPalette.setColor(QPalette::WindowText, Qt::blue);
  setPalette(linkPalette);
  setCursor(Qt::PointingHandCursor);
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

}  // namespace lexovar
