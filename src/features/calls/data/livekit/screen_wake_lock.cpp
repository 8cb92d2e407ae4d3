#include "features/calls/data/livekit/screen_wake_lock.h"

#include "core/diagnostics/developer_log.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace talvio {

namespace {

QDBusMessage screenSaverCall(const QString& method) {
  return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                        QStringLiteral("/org/freedesktop/ScreenSaver"),
                                        QStringLiteral("org.freedesktop.ScreenSaver"), method);
}

constexpr int kScreenSaverTimeoutMs = 5000;

}  // namespace

struct DesktopScreenWakeLock::State {
  QDBusConnection bus;
  bool wanted = false;
  // The inhibition the screen saver gave, 0 while none is held.
  unsigned int cookie = 0;
  // An inhibition was asked for and not answered yet.
  bool asking = false;
  // The lock is gone: whatever is still held is given back.
  bool gone = false;
};

DesktopScreenWakeLock::DesktopScreenWakeLock(QDBusConnection bus)
    : state_(std::make_shared<State>(State{std::move(bus)})) {}

DesktopScreenWakeLock::~DesktopScreenWakeLock() {
  state_->gone = true;
  state_->wanted = false;
  settle(state_);
}

bool DesktopScreenWakeLock::isInhibiting() const { return state_->cookie != 0; }

void DesktopScreenWakeLock::setHeld(bool held) {
  state_->wanted = held;
  settle(state_);
}

void DesktopScreenWakeLock::settle(const std::shared_ptr<State>& state) {
  // An answer still to come settles again when it comes.
  if (state->asking) return;
  if (state->wanted && state->cookie == 0) {
    QDBusMessage call = screenSaverCall(QStringLiteral("Inhibit"));
    call << QStringLiteral("Talvio") << QStringLiteral("A video call");
    state->asking = true;
    auto* watcher = new QDBusPendingCallWatcher(state->bus.asyncCall(call, kScreenSaverTimeoutMs));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [state](QDBusPendingCallWatcher* answered) {
      answered->deleteLater();
      state->asking = false;
      const QDBusPendingReply<unsigned int> reply = *answered;
      if (reply.isValid()) {
        state->cookie = reply.value();
      } else if (!state->gone) {
        developerLog(QStringLiteral("talvio.calls.media"), LogLevel::warning,
                     QStringLiteral("could not keep the screen on: ") + reply.error().name());
        // Not asked again until the wish changes.
        state->wanted = false;
      }
      settle(state);
    });
  } else if (!state->wanted && state->cookie != 0) {
    QDBusMessage call = screenSaverCall(QStringLiteral("UnInhibit"));
    call << state->cookie;
    state->cookie = 0;
    state->bus.send(call);
  }
}

}  // namespace talvio
