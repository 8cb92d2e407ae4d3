#include "features/calls/data/livekit/screen_wake_lock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>

#include <stdexcept>

namespace talvio {

namespace {
QDBusMessage screenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                        QStringLiteral("org.freedesktop.ScreenSaver"), method);
}
}  // namespace

DesktopScreenWakeLock::~DesktopScreenWakeLock() {
  try {
    setHeld(false);
  } catch (...) {
    // Going away: the bus releases the inhibition with the connection anyway.
  }
}

void DesktopScreenWakeLock::setHeld(bool held) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (held) {
    if (cookie_ != 0) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Talvio") << QStringLiteral("A video call");
    const QDBusReply<unsigned int> reply = bus.call(call, QDBus::Block, 2000);
    if (!reply.isValid()) throw std::runtime_error("the screen saver cannot be held");
    cookie_ = reply.value();
  } else {
    if (cookie_ == 0) return;
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << cookie_;
    cookie_ = 0;
    bus.call(call, QDBus::NoBlock);
  }
}

}  // namespace talvio
