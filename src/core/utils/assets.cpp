#include "core/utils/assets.h"

#include <dlfcn.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>

namespace talvio {

QString assetsDirectory() {
  static const QString directory = [] {
    // The library knows where it was loaded from; assets sit beside it.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&assetsDirectory), &info) && info.dli_fname) {
      return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteDir().filePath(QStringLiteral("assets"));
    }
    return QDir::current().filePath(QStringLiteral("assets"));
  }();
  return directory;
}

QString assetPath(const QString& assetKey) {
  QString relative = assetKey;
  if (relative.startsWith(QStringLiteral("assets/"))) relative.remove(0, 7);
  return QDir(assetsDirectory()).filePath(relative);
}

int registerBundledFonts() {
  int added = 0;
  QDirIterator fonts(assetPath(QStringLiteral("assets/fonts")), {QStringLiteral("*.ttf")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (fonts.hasNext()) {
    if (QFontDatabase::addApplicationFont(fonts.next()) >= 0) ++added;
  }
  return added;
}

}  // namespace talvio
