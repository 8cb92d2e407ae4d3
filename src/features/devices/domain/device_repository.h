#pragma once

#include "core/domain/result.h"
#include "core/utils/reactive/stream.h"
#include "features/devices/domain/device.h"

#include <QCoroTask>

namespace talvio {

class DeviceRepository {
 public:
  virtual ~DeviceRepository() = default;
  // The last fetched list first when there is one, then every different list; never an error.
  virtual Stream<QList<Device>> watchMyDevices() = 0;
  // Failures of the list's fetches, as they happen (the list stream carries none).
  virtual Stream<AppFailure> watchFetchFailures() = 0;
  // Fetches the list now (joining a fetch under way).
  virtual QCoro::Task<Result<void>> refreshDevices() = 0;
  virtual QCoro::Task<Result<void>> signOutDevice(QString deviceId) = 0;
  virtual QCoro::Task<Result<void>> signOutAllOtherDevices() = 0;
  // Device approval is not offered by this backend: always not found.
  virtual QCoro::Task<Result<void>> approveDevice(QString requestId) = 0;
  // One empty list.
  virtual Stream<QList<DeviceApprovalRequest>> watchPendingApprovals() = 0;
};

}  // namespace talvio
