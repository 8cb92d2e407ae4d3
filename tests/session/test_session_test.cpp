// What scripts/with-test-session gives the suites, checked where they run.
#include "support/test_session.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <gtest/gtest.h>

namespace talvio {
namespace {

// Whatever the machine has installed (desktop portals, notification daemons,
// trays), the private bus starts nothing but the keyring, so the names the
// tests stand in for are free for them.
TEST(TestSession, TheBusStartsOnlyTheServicesTheTestsProvide) {
  if (!inPrivateTestSession()) GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
  const QDBusReply<QStringList> activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
  ASSERT_TRUE(activatable.isValid()) << activatable.error().message().toStdString();
  for (const QString& name : activatable.value()) {
    EXPECT_TRUE(name == QLatin1String("org.freedesktop.DBus") || name == QLatin1String("org.freedesktop.secrets"))
        << name.toStdString();
  }
}

}  // namespace
}  // namespace talvio
