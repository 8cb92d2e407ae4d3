#pragma once

#include "core/di/provider.h"
#include "core/di/stream_provider.h"
#include "features/devices/domain/device_repository.h"

#include <memory>
#include <optional>

namespace talvio {

class ApiDeviceRepository;

// The one API device repository of the container, disposed with it.
extern const Provider<std::shared_ptr<ApiDeviceRepository>> apiDeviceRepositoryProvider;
// The device repository of the build's backend (only "api" is compiled).
extern const Provider<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider;

// The user's devices; watching it keeps the list polled. Released when unwatched.
extern const StreamProvider<QList<Device>> myDevicesProvider;
// The number of active devices; none while no list is known. Released when unwatched.
extern const Provider<std::optional<int>> activeDeviceCountProvider;
// Requests of new devices waiting for approval: always one empty list with this
// backend. Released when unwatched.
extern const StreamProvider<QList<DeviceApprovalRequest>> pendingDeviceApprovalsProvider;

}  // namespace talvio
