#include "core/security/tls_trust.h"

#include "core/config/build_defines.h"

#include <QCoroFuture>
#include <QFuture>
#include <QPromise>
#include <QSslCertificate>

#include <future>
#include <memory>
#include <mutex>

namespace talvio {

namespace {

// Started once a run knows it is signed in (a stored session, or the store
// opening), else by the first request; possibly after clients on any thread
// have asked for the configuration.
struct TlsPreparation {
  std::mutex mutex;
  // Finished by the preparing thread; a coroutine awaits it without blocking.
  QFuture<void> ready;
  // Valid once started. Joined at exit, so the thread never outlives the library it runs in.
  std::future<void> thread;
};

TlsPreparation& tlsPreparation() {
  static TlsPreparation preparation;
  return preparation;
}

// Finished at once when no preparation was started.
QFuture<void> preparationReady() {
  auto& preparation = tlsPreparation();
  const std::lock_guard lock(preparation.mutex);
  if (!preparation.thread.valid()) return QtFuture::makeReadyFuture();
  return preparation.ready;
}

}  // namespace

void startPreparingTls() {
  auto& preparation = tlsPreparation();
  const std::lock_guard lock(preparation.mutex);
  if (preparation.thread.valid()) return;
  auto promise = std::make_shared<QPromise<void>>();
  promise->start();
  preparation.ready = promise->future();
  preparation.thread = std::async(std::launch::async, [promise] {
    QSslConfiguration::defaultConfiguration();
    promise->finish();
  });
}

QSslConfiguration backendSslConfiguration() {
  preparationReady().waitForFinished();
  auto configuration = QSslConfiguration::defaultConfiguration();
  const auto devCa = devTrustedCaPem();
  if (!devCa.isEmpty()) {
    auto authorities = configuration.caCertificates();
    authorities += QSslCertificate::fromData(devCa, QSsl::Pem);
    configuration.setCaCertificates(authorities);
  }
  return configuration;
}

QCoro::Task<QSslConfiguration> awaitBackendSslConfiguration() {
  startPreparingTls();
  QFuture<void> ready = preparationReady();
  if (!ready.isFinished()) co_await ready;
  co_return backendSslConfiguration();
}

}  // namespace talvio
