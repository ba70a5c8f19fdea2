// x_window_shows_icon WINDOW-ID ICON-FILE: exits 0 once the window of the X server in $DISPLAY
// shows the icon as a tool bar draws it, 1 when it has not within half a minute. A test sees with
// it what a person sees of another program's window.
#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QThread>

namespace {

// Whether every opaque pixel of the icon stands at some place of the picture.
bool Holds(const QImage& picture, const QImage& icon) {
  for (int top = 0; top + icon.height() <= picture.height(); ++top)
    for (int left = 0; left + icon.width() <= picture.width(); ++left) {
      bool same = true;
      for (int y = 0; same && y < icon.height(); ++y)
        for (int x = 0; same && x < icon.width(); ++x) {
          const QRgb pixel = icon.pixel(x, y);
          same = qAlpha(pixel) != 255 || (picture.pixel(left + x, top + y) & 0xFFFFFF) == (pixel & 0xFFFFFF);
        }
      if (same) return true;
    }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  QApplication application(argc, argv);
  if (argc != 3) return 2;
  bool ok = false;
  const WId window = QString::fromLocal8Bit(argv[1]).toULongLong(&ok, 0);
  const QIcon icon(QString::fromLocal8Bit(argv[2]));
  if (!ok || icon.isNull()) return 2;
  const int size = QApplication::style()->pixelMetric(QStyle::PM_ToolBarIconSize);
  const QImage drawn = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
  // An icon without one opaque pixel would be found anywhere.
  bool opaque = false;
  for (int y = 0; !opaque && y < drawn.height(); ++y)
    for (int x = 0; !opaque && x < drawn.width(); ++x) opaque = qAlpha(drawn.pixel(x, y)) == 255;
  if (!opaque) return 2;
  // The window may be on the screen before it is painted.
  for (QDeadlineTimer deadline(30000); !deadline.hasExpired(); QThread::msleep(100)) {
    const QImage picture = QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
    if (Holds(picture, drawn)) return 0;
  }
  return 1;
}
