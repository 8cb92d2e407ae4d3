/*
 * Tells tests whether the process has a private bus and builds the command line that puts a child
 * on one; nothing is launched here.
 */
#include "support/test_session.h"

#include <QDBusConnection>
#include <QStandardPaths>

namespace talvio {

bool inPrivateTestSession() {
  return !qEnvironmentVariableIsEmpty("TALVIO_IN_TEST_SESSION") && QDBusConnection::sessionBus().isConnected();
}

QStringList onAPrivateBus(const QStringList& command) {
  const QString runSession = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
  if (runSession.isEmpty()) return {};
  QStringList program{runSession};
  const QString config = qEnvironmentVariable("TALVIO_TEST_BUS_CONFIG");
  if (!config.isEmpty()) program << QStringLiteral("--config-file=") + config;
  // The bare -- ends dbus-run-session's own options, so dashes in `command` stay with it.
  return program << QStringLiteral("--") << command;
}

}  // namespace talvio
