#pragma once

#include "core/network/api_request.h"
#include "core/network/device_identity.h"
#include "core/network/shared_load.h"

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace talvio {

// Header name to value: "user-agent", "x-device-id", "x-device-name", "x-platform".
using ClientHeaderMap = QMap<QByteArray, QByteArray>;

// The four headers by which every request and the realtime handshake identify
// this installation. Built once, on first use.
class ClientHeaders {
 public:
  using IdentitySource = std::function<QCoro::Task<DeviceIdentity>()>;
  using VersionSource = std::function<QCoro::Task<QString>()>;

  ClientHeaders(IdentitySource identity, VersionSource version);

  // The first call builds the map; later calls share that outcome.
  QCoro::Task<ClientHeaderMap> read();

 private:
  QCoro::Task<ClientHeaderMap> build();

  IdentitySource identity_;
  VersionSource version_;
  SharedLoad<ClientHeaderMap> headers_;
};

// Puts the client headers on every request; without them (they could not be
// built) the request goes on all the same.
class ClientHeadersInterceptor final : public ApiInterceptor {
 public:
  explicit ClientHeadersInterceptor(std::shared_ptr<ClientHeaders> headers);
  QCoro::Task<ApiRequest> onRequest(ApiRequest request) override;

 private:
  std::shared_ptr<ClientHeaders> headers_;
};

}  // namespace talvio
