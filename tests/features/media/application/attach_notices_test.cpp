/*
 * Checks which notice a finished attach report leads to and how that notice and its file sizes are
 * worded. Reports are filled by hand and the English texts compared, so no file is opened.
 */
#include "features/media/application/attach_notices.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

LocalFile sized(const QString& name, qint64 size) {
  LocalFile file;
  file.fileName = name;
  file.sizeBytes = size;
  return file;
}

TEST(AttachNoticesTest, ATooLargeFileIsToldBeforeUnreadableOnes) {
  const AppLocalizationsEn texts;
  MediaSendReport report;
  // A report with nothing wrong gives no notice, so callers must test the result before using it.
  EXPECT_FALSE(attachNoticeFor(report));
  report.unreadableCount = 1;
  EXPECT_EQ(attachNoticeText(*attachNoticeFor(report), texts), QStringLiteral("The file could not be opened."));
  report.unreadableCount = 2;
  EXPECT_EQ(attachNoticeText(*attachNoticeFor(report), texts), QStringLiteral("2 files could not be opened."));
  report.unreadableCount = 3;
  // One byte over 100 times 1,048,576. The three unreadable files stay in the report, yet only the
  // large one is told.
  report.tooLarge = {sized(QStringLiteral("clip.mov"), 104'857'601)};
  EXPECT_EQ(attachNoticeText(*attachNoticeFor(report), texts),
            QStringLiteral("Images can be up to 10 MB, and videos and files up to 100 MB. clip.mov is 100.0 MB."));
  report.tooLarge.append(sized(QStringLiteral("b"), 1));
  EXPECT_EQ(attachNoticeFor(report), std::optional<AttachNotice>(AttachTooLargeMany{2}));
  EXPECT_EQ(attachNoticeText(AttachNoCamera{}, texts), QStringLiteral("There is no camera on this device."));
}

TEST(AttachNoticesTest, SizesAreWrittenWithOneDecimalWhereItMatters) {
  const std::vector<std::pair<qint64, QString>> cases{
      {10'500'000, QStringLiteral("10.0 MB")},    {104'857'601, QStringLiteral("100.0 MB")},
      {52'428'800, QStringLiteral("50 MB")},      {115'343'360, QStringLiteral("110 MB")},
      {2'147'483'648, QStringLiteral("2.0 GB")},  {103'809'024, QStringLiteral("99.0 MB")},
      {103'284'736, QStringLiteral("99 MB")},
  };
  // A unit is 1,048,576 bytes: 103'284'736 is 98.5 of them and rounds to "99 MB", while
  // 103'809'024 is exactly 99 and keeps its decimal.
  for (const auto& [bytes, text] : cases) EXPECT_EQ(formatLimitSize(bytes), text) << bytes;
}

}  // namespace
}  // namespace talvio
