#pragma once

#include "core/network/poller.h"
#include "features/devices/domain/device_repository.h"

#include <memory>

namespace talvio {

class ApiClient;
struct ApiResponse;
class ConnectionMonitor;
class ForegroundSignal;
class SocketSignal;

namespace DeviceApiPaths {
// "/api/v1/mobile/devices/" and the id percent-encoded as one segment.
QString device(const QString& deviceId);
}  // namespace DeviceApiPaths

// The user's devices, polled every 30 s while watched, and the two sign-outs.
class ApiDeviceRepository final : public DeviceRepository {
 public:
  static constexpr std::chrono::seconds pollInterval{30};

  ApiDeviceRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ForegroundSignal> foreground,
                      std::shared_ptr<ConnectionMonitor> monitor, std::shared_ptr<SocketSignal> socket = {},
                      Clock* clock = nullptr);
  ~ApiDeviceRepository() override;

  Stream<QList<Device>> watchMyDevices() override;
  Stream<AppFailure> watchFetchFailures() override;
  QCoro::Task<Result<void>> refreshDevices() override;
  QCoro::Task<Result<void>> signOutDevice(QString deviceId) override;
  QCoro::Task<Result<void>> signOutAllOtherDevices() override;
  QCoro::Task<Result<void>> approveDevice(QString requestId) override;
  Stream<QList<DeviceApprovalRequest>> watchPendingApprovals() override;
  void dispose();

  // The backend's list, sorted; unreadable entries are skipped with a warning.
  // Throws DeviceFormatError when the body is no list.
  static QList<Device> parseDevices(const nlohmann::json& body, const QDateTime& nowUtc);

 private:
  void refreshSoon();

  std::shared_ptr<ApiClient> api_;
  Clock& clock_;
  std::unique_ptr<Poller<QList<Device>>> poller_;
};

}  // namespace talvio
