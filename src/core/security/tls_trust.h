#pragma once

#include <QCoroTask>
#include <QSslConfiguration>

namespace talvio {

// Loads the TLS library on a thread of its own, once the application object
// exists. Started ahead of the first request, the loading is done or under way
// when that request goes out (see awaitBackendSslConfiguration()). Later calls
// do nothing.
void startPreparingTls();

// The TLS configuration of every connection to the backend: the system's trust
// store, plus the test certificate authority in a dev build. Waits for a
// preparation started by startPreparingTls() first.
QSslConfiguration backendSslConfiguration();

// The same for a coroutine: the preparation is started when nobody has yet,
// and awaited while the event loop goes on, rather than blocking the calling thread.
QCoro::Task<QSslConfiguration> awaitBackendSslConfiguration();

}  // namespace talvio
