#pragma once

#include "core/utils/reactive/stream_controller.h"
#include "features/calls/domain/call_media_enums.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace talvio {

// The platform side answered a channel call with an error code.
class PlatformChannelError : public std::runtime_error {
 public:
  explicit PlatformChannelError(QString code) : std::runtime_error("platform error"), code_(std::move(code)) {}
  const QString& code() const { return code_; }

 private:
  QString code_;
};

// The calls device channel: the camera questions asked of the platform and
// its notices that the sound routes changed. A platform without a handler
// (this desktop) answers granted and never reports a route change.
class CallDevicesChannel {
 public:
  // The platform's side of "cameraStatus" and "requestCamera": its text
  // answer or none; throws PlatformChannelError for a platform error.
  using PlatformHandler = std::function<QCoro::Task<std::optional<QString>>(QString method)>;

  explicit CallDevicesChannel(PlatformHandler platform = {});

  QCoro::Task<CallPermission> cameraStatus();
  QCoro::Task<CallPermission> requestCamera();

  // Bare notices; while one is listened to, the app answers the platform's calls.
  Stream<bool> audioRouteChanges();
  // A call from the platform; false when the app has no handler for it now.
  bool receiveFromPlatform(const QString& method);

 private:
  QCoro::Task<CallPermission> ask(QString method);

  PlatformHandler platform_;
  StreamController<bool> routeChanges_;
  bool listening_ = false;
};

}  // namespace talvio
