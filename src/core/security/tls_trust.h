#pragma once

#include <QSslConfiguration>

namespace talvio {

// The TLS configuration of every connection to the backend: the system's trust
// store, plus the test certificate authority in a dev build.
QSslConfiguration backendSslConfiguration();

}  // namespace talvio
