#include "core/utils/assets.h"

#include <QDir>
#include <QDirIterator>
#include <QFontDatabase>

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Every bundled font file registers, those in the per-family folders too, and
// nothing else in them (licences) counts; a configuration read started before
// is waited for, not raced, and so is an adding started on its own thread as
// the program's start does.
TEST(BundledFonts, EveryFontFileRegistersAfterAnEarlyConfigurationRead) {
  startReadingFontConfiguration();
  startRegisteringBundledFonts();
  int fontFiles = 0;
  QDirIterator files(assetPath(QStringLiteral("assets/fonts")), {QStringLiteral("*.ttf")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    files.next();
    ++fontFiles;
  }
  ASSERT_GT(fontFiles, 0);

  // Waiting, as the program's end does, leaves the count to the toolkit's set-up.
  waitForBundledFonts();
  EXPECT_EQ(registerBundledFonts(), fontFiles);
  const QStringList families = QFontDatabase::families();
  EXPECT_TRUE(families.contains(QStringLiteral("Figtree")));
  EXPECT_TRUE(families.contains(QStringLiteral("Noto Sans Khmer")));
}

}  // namespace
}  // namespace talvio
