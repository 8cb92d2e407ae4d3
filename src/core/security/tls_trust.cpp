#include "core/security/tls_trust.h"

#include "core/config/build_defines.h"

#include <QSslCertificate>

namespace talvio {

QSslConfiguration backendSslConfiguration() {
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
