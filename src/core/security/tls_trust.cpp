#include "core/security/tls_trust.h"

#include "core/config/build_defines.h"

#include <QSslCertificate>

#include <future>
#include <mutex>

namespace talvio {

namespace {

// Started where a signed-in run's store opens, possibly after clients on any
// thread have asked for the configuration.
struct TlsPreparation {
  std::mutex mutex;
  std::shared_future<void> done;
};

TlsPreparation& tlsPreparation() {
  static TlsPreparation preparation;
  return preparation;
}

}  // namespace

void startPreparingTls() {
  auto& preparation = tlsPreparation();
  const std::lock_guard lock(preparation.mutex);
  if (!preparation.done.valid()) {
    preparation.done = std::async(std::launch::async, [] { QSslConfiguration::defaultConfiguration(); }).share();
  }
}

QSslConfiguration backendSslConfiguration() {
  std::shared_future<void> preparing;
  {
    auto& preparation = tlsPreparation();
    const std::lock_guard lock(preparation.mutex);
    preparing = preparation.done;
  }
  if (preparing.valid()) preparing.wait();
  auto configuration = QSslConfiguration::defaultConfiguration();
  const auto devCa = devTrustedCaPem();
  if (!devCa.isEmpty()) {
    auto authorities = configuration.caCertificates();
    authorities += QSslCertificate::fromData(devCa, QSsl::Pem);
    configuration.setCaCertificates(authorities);
  }
  return configuration;
}

}  // namespace talvio
