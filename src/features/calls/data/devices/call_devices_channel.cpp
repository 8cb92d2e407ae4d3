/*
 * Carries camera questions to the platform and the platform's sound route notices back to the app.
 * Both questions go through ask(), which turns the text answer into a CallPermission. In the other
 * direction, receiveFromPlatform() feeds the route stream, but only while listening_ is set by
 * that stream's own listen and cancel callbacks.
 */
#include "features/calls/data/devices/call_devices_channel.h"

#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {
const QString kCallDevicesLog = QStringLiteral("talvio.calls");
}  // namespace

CallDevicesChannel::CallDevicesChannel(PlatformHandler platform)
    : platform_(std::move(platform)),
      routeChanges_([this] { listening_ = true; }, [this] { listening_ = false; }) {}

QCoro::Task<CallPermission> CallDevicesChannel::cameraStatus() { return ask(QStringLiteral("cameraStatus")); }

QCoro::Task<CallPermission> CallDevicesChannel::requestCamera() { return ask(QStringLiteral("requestCamera")); }

// The method name is taken by value so that it lives in the coroutine across the wait and can
// still be logged afterwards.
QCoro::Task<CallPermission> CallDevicesChannel::ask(QString method) {
  // Without a platform side the camera counts as allowed: a device is there or not.
  if (!platform_) co_return CallPermission::granted;
  std::optional<QString> answer;
  try {
    auto call = platform_(method);
    answer = co_await std::move(call);
  } catch (const PlatformChannelError& error) {
    developerLog(kCallDevicesLog, LogLevel::warning, method + QStringLiteral(" failed: ") + error.code());
    co_return CallPermission::blocked;
  }
  if (answer == QStringLiteral("granted")) co_return CallPermission::granted;
  if (answer == QStringLiteral("askable")) co_return CallPermission::askable;
  // No answer or an unknown word counts as blocked.
  co_return CallPermission::blocked;
}

Stream<bool> CallDevicesChannel::audioRouteChanges() { return routeChanges_.stream(); }

bool CallDevicesChannel::receiveFromPlatform(const QString& method) {
  if (!listening_) return false;
  // While listened to, other methods are also reported as handled but add no event.
  if (method == QStringLiteral("audioRoutesChanged")) routeChanges_.add(true);
  return true;
}

}  // namespace talvio
