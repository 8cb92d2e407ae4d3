/*
 * Runs a fake desktop settings service on the session bus and checks that the appearance object
 * reads it and follows its changes. Connecting sends Read calls, which the fake answers from its
 * fields; later changes arrive as SettingChanged signals sent over the fake's own connection.
 * Replies and signals come in through the event loop, so each expectation waits for the state to
 * change. The appearance object is a process-wide instance, so the test clears its state before
 * starting and resets it at the end.
 */
#include "core/theme/desktop_appearance.h"
#include "support/event_loop.h"
#include "support/test_session.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// A settings portal on the test session bus answering Read from its fields.
class FakeSettingsPortal final : public QDBusVirtualObject {
 public:
  // As the test uses it, 1 means dark, 2 means light and 0 means no preference.
  uint colorScheme = 1;

  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != QLatin1String("org.freedesktop.portal.Settings") ||
        message.member() != QLatin1String("Read") || message.arguments().size() != 2) {
      // False tells Qt the message was not handled here; only a two-argument Read on the settings
      // interface gets a reply.
      return false;
    }
    // Argument 0 is the namespace and argument 1 the key. Only the key is looked at, so the key
    // names must stay distinct across namespaces.
    const QString key = message.arguments().at(1).toString();
    QVariant value;
    if (key == QLatin1String("color-scheme")) value = colorScheme;
    // These two answers leave motion on, so the later switch to disabled animations can only come
    // from the signal.
    if (key == QLatin1String("reduced-motion")) value = uint(0);
    if (key == QLatin1String("enable-animations")) value = true;
    // The portal's Read wraps the value in a second variant.
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))))));
    return true;
  }
};

TEST(DesktopAppearanceTest, ReadsAndFollowsTheSettingsPortal) {
  if (!inPrivateTestSession()) GTEST_SKIP() << "needs the private test session (scripts/with-test-session)";
  // The portal has a connection of its own, as a separate process would.
  auto bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal"));
  ASSERT_TRUE(bus.isConnected());
  FakeSettingsPortal portal;
  ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal));
  ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
  auto& appearance = DesktopAppearance::instance();
  appearance.setPortalColorScheme(std::nullopt);
  appearance.setReducedMotion(false);

  appearance.connectToPortal();
  EXPECT_TRUE(processEventsUntil([&] { return appearance.colorScheme() == Brightness::dark; }));

  // A change announced by the portal is followed.
  auto changed =
      QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                 QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
  // The signal carries the value in a single variant, unlike the doubly wrapped Read reply, so the
  // receiver has to unwrap both forms.
  changed << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
          << QVariant::fromValue(QDBusVariant(uint(2)));
  bus.send(changed);
  EXPECT_TRUE(processEventsUntil([&] { return appearance.colorScheme() == Brightness::light; }));

  auto motion =
      QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                 QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("SettingChanged"));
  motion << QStringLiteral("org.gnome.desktop.interface") << QStringLiteral("enable-animations")
         << QVariant::fromValue(QDBusVariant(false));
  bus.send(motion);
  EXPECT_TRUE(processEventsUntil([&] { return appearance.animationsDisabled(); }));

  // No preference falls back to the platform palette (light under the offscreen platform).
  portal.colorScheme = 1;
  appearance.connectToPortal();
  ASSERT_TRUE(processEventsUntil([&] { return appearance.colorScheme() == Brightness::dark; }));
  portal.colorScheme = 0;
  appearance.connectToPortal();
  EXPECT_TRUE(processEventsUntil([&] { return appearance.colorScheme() == Brightness::light; }));

  // The name and the object path are given up while the portal object is still alive, since it is
  // a local that the bus connection points to.
  bus.unregisterService(QStringLiteral("org.freedesktop.portal.Desktop"));
  bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
  QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
  appearance.setAnimationsDisabled(false);
  appearance.setPortalColorScheme(std::nullopt);
}

}  // namespace
}  // namespace talvio
