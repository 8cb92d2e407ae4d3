#include "core/utils/assets.h"

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontDatabase>

#include <future>

namespace talvio {

QString appLibraryDirectory() {
  static const QString directory = [] {
    // The library knows where it was loaded from.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&appLibraryDirectory), &info) && info.dli_fname) {
      return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QDir::currentPath();
  }();
  return directory;
}

QString assetsDirectory() {
  static const QString directory = QDir(appLibraryDirectory()).filePath(QStringLiteral("assets"));
  return directory;
}

QString assetPath(const QString& assetKey) {
  QString relative = assetKey;
  if (relative.startsWith(QStringLiteral("assets/"))) relative.remove(0, 7);
  return QDir(assetsDirectory()).filePath(relative);
}

namespace {

std::future<void>& fontConfigurationRead() {
  static std::future<void> read;
  return read;
}

std::future<int>& bundledFontsAdding() {
  static std::future<int> adding;
  return adding;
}

int addBundledFonts() {
  if (auto& read = fontConfigurationRead(); read.valid()) read.get();
  int added = 0;
  // Matched by suffix: a name filter would compile a regular expression, and
  // with it the expression engine, for nothing else at start.
  QDirIterator fonts(assetPath(QStringLiteral("assets/fonts")), QDir::Files, QDirIterator::Subdirectories);
  while (fonts.hasNext()) {
    const QString font = fonts.next();
    if (!font.endsWith(QLatin1String(".ttf"), Qt::CaseInsensitive)) continue;
    if (QFontDatabase::addApplicationFont(font) >= 0) ++added;
  }
  return added;
}

}  // namespace

void startReadingFontConfiguration() {
  auto& read = fontConfigurationRead();
  // fontconfig keeps the first configuration that finishes loading; the font
  // database later finds it in place.
  if (!read.valid()) read = std::async(std::launch::async, [] { FcInit(); });
}

void startRegisteringBundledFonts() {
  auto& adding = bundledFontsAdding();
  // The font database is thread-safe; the first text waits in registerBundledFonts().
  if (!adding.valid()) adding = std::async(std::launch::async, addBundledFonts);
}

void waitForBundledFonts() {
  if (auto& adding = bundledFontsAdding(); adding.valid()) adding.wait();
}

int registerBundledFonts() {
  if (auto& adding = bundledFontsAdding(); adding.valid()) return adding.get();
  return addBundledFonts();
}

}  // namespace talvio
