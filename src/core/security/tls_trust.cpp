#include "core/security/tls_trust.h"

#include "core/config/build_defines.h"

#include <QSslCertificate>

#include <future>

namespace talvio {

namespace {

// Set once on the UI thread at start, before any thread reads it.
std::shared_future<void>& tlsPreparation() {
  static std::shared_future<void> preparation;
  return preparation;
}

}  // namespace

void startPreparingTls() {
  auto& preparation = tlsPreparation();
  if (!preparation.valid()) {
    preparation = std::async(std::launch::async, [] { QSslConfiguration::defaultConfiguration(); }).share();
  }
}

QSslConfiguration backendSslConfiguration() {
  if (const auto& preparation = tlsPreparation(); preparation.valid()) preparation.wait();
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
