// lexovar-icon-png ICON FOLDER NAME: writes each picture of a Windows icon file as
// FOLDER/SIZExSIZE/apps/NAME.png, the layout of a freedesktop icon theme; run at build time.
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdio>

namespace {

// The subfolder is named from the picture's own dimensions, so a 48 by 32 picture goes to
// FOLDER/48x32/apps/NAME.png; mkpath also succeeds when the folder already exists, and false means
// that either the folder or the PNG could not be made.
bool WritePicture(const QImage& picture, const QString& folder, const QString& name) {
  const QString size = QString("%1x%2").arg(picture.width()).arg(picture.height());
  const QString appsFolder = folder + "/" + size + "/apps";
  return QDir().mkpath(appsFolder) && picture.save(appsFolder + "/" + name + ".png", "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  // The application object exists before any reader so that Qt can find its image format plugins.
  QCoreApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: lexovar-icon-png ICON FOLDER NAME\n");
    // Exit status 2 is for wrong usage, 1 for a picture that cannot be read or written.
    return 2;
  }
  QImageReader reader(QString::fromLocal8Bit(argv[1]));
  // imageCount can be 0 for a format that does not report a count, so at least one read is always
  // tried.
  const int pictures = std::max(reader.imageCount(), 1);
  for (int index = 0; index < pictures; ++index) {
    QImage picture;
    // For the first picture a failed jump does not matter, because the reader already stands
    // there; for a later one it ends the loop.
    if (!reader.jumpToImage(index) && index > 0) break;
    if (!reader.read(&picture)) {
      std::fprintf(stderr, "lexovar-icon-png: %s: %s\n", argv[1], qPrintable(reader.errorString()));
      return 1;
    }
    if (!WritePicture(picture, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]))) {
      std::fprintf(stderr, "lexovar-icon-png: cannot write the %dx%d picture into %s\n", picture.width(),
                   picture.height(), argv[2]);
      return 1;
    }
  }
  return 0;
}
