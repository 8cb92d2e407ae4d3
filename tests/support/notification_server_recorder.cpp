/*
 * Plays the server side of the desktop notification D-Bus interface for the test's own process. A
 * call arrives in handleMessage, which checks its interface and sender, unpacks the arguments and
 * hands them to notify or closeNotification. Both keep open_ as the list of notifications on show,
 * while calls_ and closedByClient_ only grow as a history. In the other direction invoke and
 * dismiss send the signals a user's action would cause.
 */
#include "support/notification_server_recorder.h"

#include "support/test_session.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace talvio {

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
// A named connection is separate from QDBusConnection::sessionBus(), so closing it leaves that
// shared one alone.
const QString connectionName = QStringLiteral("talvio-test-notification-server");
}  // namespace

NotificationServerRecorder::NotificationServerRecorder()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {
  // Never takes the name from a desktop's own notification service.
  if (!bus_.isConnected() || !inPrivateTestSession()) return;
  // The object goes first, so whoever sees the name appear finds it answering; if that fails, the
  // name is not requested.
  registered_ = bus_.registerVirtualObject(path, this) && bus_.registerService(service);
}

NotificationServerRecorder::~NotificationServerRecorder() {
  if (bus_.isConnected()) {
    bus_.unregisterService(service);
    bus_.unregisterObject(path);
  }
  // This drops the name from Qt's table; the connection itself closes once the last handle, such
  // as bus_, is gone.
  QDBusConnection::disconnectFromBus(connectionName);
}

QList<NotificationServerRecorder::Shown> NotificationServerRecorder::open() const { return open_; }

std::optional<NotificationServerRecorder::Shown> NotificationServerRecorder::openFor(const QString& summary) const {
  for (const Shown& shown : open_) {
    if (shown.summary == summary) return shown;
  }
  return std::nullopt;
}

QString NotificationServerRecorder::introspect(const QString&) const { return {}; }

bool NotificationServerRecorder::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
  // False leaves the message to QtDBus, for example a call to the Properties interface.
  if (message.interface() != service) return false;
  // Every suite shares the test session's bus: what another test process
  // shows must not land among this test's calls.
  if (connection.interface()->servicePid(message.service()).value() != QCoreApplication::applicationPid()) {
    // An error reply ends the other process's call at once instead of leaving it to time out.
    connection.send(message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("another process")));
    return true;
  }
  const QList<QVariant> args = message.arguments();
  const QString member = message.member();
  if (member == QStringLiteral("Notify") && args.size() == 8) {
    // A string-to-variant map arrives as an undecoded QDBusArgument, so it needs qdbus_cast.
    const QVariantMap hints = qdbus_cast<QVariantMap>(args[6]);
    const uint id = notify(args[0].toString(), args[1].toUInt(), args[3].toString(), args[4].toString(),
                           args[5].toStringList(), hints);
    connection.send(message.createReply(QVariant::fromValue(id)));
    return true;
  }
  if (member == QStringLiteral("CloseNotification") && args.size() == 1) {
    closeNotification(args[0].toUInt());
    connection.send(message.createReply());
    return true;
  }
  if (member == QStringLiteral("GetCapabilities")) {
    connection.send(message.createReply(capabilities_));
    return true;
  }
  // Notify or CloseNotification with the wrong number of arguments ends here too.
  connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
  return true;
}

// The first call gets id 1. A second with replacesId 1 overwrites that entry in place and returns
// 1 again; one with replacesId 7, which is not open, is added with id 2.
uint NotificationServerRecorder::notify(const QString& appName, uint replacesId, const QString& summary,
                                        const QString& body, const QStringList& actions, const QVariantMap& hints) {
  Shown shown{0, replacesId, appName, summary, body, actions, hints};
  bool replaced = false;
  for (Shown& existing : open_) {
    if (replacesId != 0 && existing.id == replacesId) {
      shown.id = replacesId;
      existing = shown;
      replaced = true;
    }
  }
  if (!replaced) {
    shown.id = nextId_++;
    open_.append(shown);
  }
  // Added last, so the recorded call carries the id the client receives.
  calls_.append(shown);
  return shown.id;
}

// The request is recorded even when the id is not open, but NotificationClosed is sent only for
// one that was. Reason 3 stands for a close by this call.
void NotificationServerRecorder::closeNotification(uint id) {
  closedByClient_.append(id);
  for (qsizetype i = 0; i < open_.size(); ++i) {
    if (open_[i].id == id) {
      open_.removeAt(i);
      emitClosed(id, 3);
      return;
    }
  }
}

// Does not consult or change open_: the notification stays listed until it is dismissed or closed.
void NotificationServerRecorder::invoke(quint32 id, const QString& actionKey, const QString& activationToken) {
  if (!activationToken.isEmpty()) {
    QDBusMessage token = QDBusMessage::createSignal(path, service, QStringLiteral("ActivationToken"));
    token << id << activationToken;
    bus_.send(token);
  }
  QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("ActionInvoked"));
  signal << id << actionKey;
  bus_.send(signal);
}

// Sends the signal even for an id that is not open, with reason 2, dismissed by the user.
void NotificationServerRecorder::dismiss(quint32 id) {
  for (qsizetype i = 0; i < open_.size(); ++i) {
    if (open_[i].id == id) open_.removeAt(i);
  }
  emitClosed(id, 2);
}

void NotificationServerRecorder::emitClosed(quint32 id, quint32 reason) {
  QDBusMessage signal = QDBusMessage::createSignal(path, service, QStringLiteral("NotificationClosed"));
  signal << id << reason;
  bus_.send(signal);
}

}  // namespace talvio
