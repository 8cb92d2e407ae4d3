/*
 * Builds the identifying headers from two asynchronous sources and copies them onto outgoing
 * requests. The interceptor awaits read(), which hands out the shared result of build(), and then
 * sets each entry on the request.
 */
#include "core/network/client_headers.h"

#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {
const QString kClientHeadersLog = QStringLiteral("talvio.api");
}

ClientHeaders::ClientHeaders(IdentitySource identity, VersionSource version)
    : identity_(std::move(identity)), version_(std::move(version)), headers_([this] { return build(); }) {}

QCoro::Task<ClientHeaderMap> ClientHeaders::read() { return headers_.get(); }

QCoro::Task<ClientHeaderMap> ClientHeaders::build() {
  // Not caught here: without an identity the whole build fails, whereas a missing version is only
  // replaced by "unknown".
  const DeviceIdentity identity = co_await identity_();
  QString version;
  try {
    version = co_await version_();
  } catch (...) {
    developerLog(kClientHeadersLog, LogLevel::warning,
                 QStringLiteral("app version unavailable: ") + errorTypeName(std::current_exception()));
    version = QStringLiteral("unknown");
  }
  ClientHeaderMap headers;
  // Version 2.1.0 on a system labelled "Android 14" gives "Talvio/2.1.0 (Android 14)".
  headers.insert("user-agent", (QStringLiteral("Talvio/") + version + QStringLiteral(" (") + identity.systemLabel() +
                                QLatin1Char(')'))
                                   .toUtf8());
  headers.insert("x-device-id", identity.deviceId.toUtf8());
  headers.insert("x-device-name", identity.deviceName.toUtf8());
  headers.insert("x-platform", identity.platformKey.toUtf8());
  co_return headers;
}

ClientHeadersInterceptor::ClientHeadersInterceptor(std::shared_ptr<ClientHeaders> headers)
    : headers_(std::move(headers)) {}

QCoro::Task<ApiRequest> ClientHeadersInterceptor::onRequest(ApiRequest request) {
  try {
    const ClientHeaderMap headers = co_await headers_->read();
    // Replaces headers of the same names set earlier. The loop starts only once the map is
    // complete, so a failed read leaves the request untouched.
    for (auto it = headers.begin(); it != headers.end(); ++it) request.setHeader(it.key(), it.value());
  } catch (...) {
    developerLog(kClientHeadersLog, LogLevel::warning,
                 QStringLiteral("client headers unavailable: ") + errorTypeName(std::current_exception()));
  }
  co_return request;
}

}  // namespace talvio
