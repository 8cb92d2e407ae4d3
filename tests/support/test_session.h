#pragma once

#include <QString>
#include <QStringList>

namespace talvio {

// What scripts/with-test-session provides: a private session bus that starts
// only the services the tests stand up themselves.

// True inside scripts/with-test-session with its bus connected. Tests that take
// a well-known name on the bus (a portal, a notification service) run only
// there: on a desktop's own bus the real service may hold the name, and a test
// must never take it from the desktop.
bool inPrivateTestSession();

// The program and arguments that run `command` on a further private bus of the
// test session's configuration (the machine's service folders stay out of it
// too); outside the test session, on a bus of the standard configuration.
// Empty when dbus-run-session is missing.
QStringList onAPrivateBus(const QStringList& command);

}  // namespace talvio
