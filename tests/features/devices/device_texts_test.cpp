/*
 * Checks the English wording shown for devices: when one was last active, its detail line, the
 * body of the sign-out-all question and the messages for failed actions. The functions under test
 * get the current time and the localizations as arguments, so fixed inputs give exact strings.
 */
#include "features/devices/presentation/device_texts.h"
#include "l10n/app_localizations.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

const AppLocalizations& texts() { return AppLocalizations::english(); }

// Without a time spec QDateTime uses local time, so the clock times and day boundaries expected
// below hold in whatever zone the tests run.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// A time 120 seconds ahead still counts as now, so small clock differences don't show. 00:30 to
// 12:00 is 11.5 hours, rounded down to 11. 21:05 the evening before is under 15 hours away but
// reads "yesterday", as the calendar day decides. The year appears only when it differs from the
// current one.
TEST(DeviceTexts, LastActiveByDistance) {
  const QDateTime now = local(2026, 6, 10, 12, 0);
  const struct {
    QDateTime then;
    const char* expected;
  } cases[] = {
      {now.addSecs(-30), "Active now"},
      {now.addSecs(120), "Active now"},
      {now.addSecs(-5 * 60), "Active 5 minutes ago"},
      {local(2026, 6, 10, 0, 30), "Active 11 hours ago"},
      {local(2026, 6, 9, 21, 5), "Last active yesterday, 21:05"},
      {local(2026, 3, 3, 9, 15), "Last active 3 Mar, 09:15"},
      {local(2025, 3, 3, 9, 15), "Last active 3 Mar 2025, 09:15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deviceLastActive(c.then, now, texts()), QString::fromUtf8(c.expected)) << c.expected;
  }
}

TEST(DeviceTexts, DetailNamesTheSystemAndThisDeviceIsActiveNow) {
  Device device;
  device.os = QStringLiteral("Windows 11");
  // Years old on purpose: isCurrent must win over the stored time.
  device.lastActiveAt = local(2020, 1, 1, 8, 0);
  device.isCurrent = true;
  const QDateTime now = local(2026, 6, 10, 12, 0);
  EXPECT_EQ(deviceDetail(device, now, texts()), QStringLiteral("Windows 11 · Active now"));
  // With no system name the separator goes too.
  device.os.clear();
  EXPECT_EQ(deviceDetail(device, now, texts()), QStringLiteral("Active now"));
}

TEST(DeviceTexts, SignOutAllBodyJoinsTheNames) {
  EXPECT_EQ(joinNames({}, texts()), QString());
  EXPECT_EQ(signOutAllBody({QStringLiteral("Mac")}, {}, true, texts()),
            QStringLiteral("Mac will be signed out now. This computer stays signed in."));
  EXPECT_EQ(signOutAllBody({QStringLiteral("Mac"), QStringLiteral("iPhone"), QStringLiteral("Windows PC")}, {}, true,
                           texts()),
            QStringLiteral("Mac, iPhone and Windows PC will be signed out now. This computer stays signed in."));
  // The second list holds requests awaiting approval, worded as rejected rather than signed out.
  // The flag picks "computer" or "phone".
  EXPECT_EQ(signOutAllBody({}, {QStringLiteral("Pixel")}, false, texts()),
            QStringLiteral("The request from Pixel will be rejected. This phone stays signed in."));
}

TEST(DeviceTexts, FailureMessagesByAction) {
  EXPECT_EQ(deviceActionMessage(AppFailure::network(), DeviceAction::signOut, texts()),
            QStringLiteral("Talvio cannot connect. Check your internet connection and try again."));
  // No text at all for a revoked session or a device already gone, so callers must handle an empty
  // optional.
  EXPECT_EQ(deviceActionMessage(AppFailure::sessionRevoked(), DeviceAction::signOut, texts()), std::nullopt);
  EXPECT_EQ(deviceActionMessage(AppFailure::notFound(), DeviceAction::signOut, texts()), std::nullopt);
  EXPECT_EQ(deviceActionMessage(AppFailure::conflict(), DeviceAction::approval, texts()),
            texts().devicesApprovalFailed());
  EXPECT_EQ(deviceActionMessage(AppFailure::rateLimited(), DeviceAction::signOut, texts()),
            QStringLiteral("Something went wrong. Try again."));
}

}  // namespace
}  // namespace talvio
