#include "core/utils/json/lenient_json.h"

#include <nlohmann/json.hpp>

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// Server times are UTC: one written without a zone must not shift by this
// machine's offset.
TEST(LenientTimeTest, AServerTimeWithoutZoneIsReadAsUtcWhateverTheLocalZone) {
  const bool hadTz = qEnvironmentVariableIsSet("TZ");
  const QByteArray previous = qgetenv("TZ");
  qputenv("TZ", "Asia/Phnom_Penh");
  tzset();
  const auto bare = LenientTimeConverter::fromJson(Json("2024-05-01T10:20:30.000"));
  const auto zoned = LenientTimeConverter::fromJson(Json("2024-05-01T12:20:30+02:00"));
  if (hadTz) {
    qputenv("TZ", previous);
  } else {
    qunsetenv("TZ");
  }
  tzset();
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->timeSpec(), Qt::UTC);
  EXPECT_EQ(*bare, QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC));
  EXPECT_EQ(zoned, bare);
}

}  // namespace
}  // namespace talvio
