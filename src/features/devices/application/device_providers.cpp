/*
 * Wires the device feature together: the API repository is built from the network and realtime
 * providers, exposed behind the DeviceRepository interface, and its streams feed the device list
 * and the pending approvals. The active count is derived from the device list, so watching the
 * count also watches the list.
 */
#include "features/devices/application/device_providers.h"

#include "core/config/app_config.h"
#include "core/config/config_providers.h"
#include "core/di/api_providers.h"
#include "shared/realtime/realtime_providers.h"
#include "core/network/backend_capabilities.h"
#include "features/devices/data/api/api_device_repository.h"

#include <algorithm>

namespace talvio {

const Provider<std::shared_ptr<ApiDeviceRepository>> apiDeviceRepositoryProvider{
    QStringLiteral("apiDeviceRepositoryProvider"), [](Ref& ref) {
      auto repository =
          std::make_shared<ApiDeviceRepository>(ref.watch(apiClientProvider), ref.watch(liveSignalProvider),
                                                ref.watch(connectionMonitorProvider), ref.watch(socketSignalProvider));
      // The callback holds its own shared_ptr, so the repository still exists when dispose() is
      // called on it.
      ref.onDispose([repository] { repository->dispose(); });
      return repository;
    }};

const Provider<std::shared_ptr<DeviceRepository>> deviceRepositoryProvider{
    QStringLiteral("deviceRepositoryProvider"), [](Ref& ref) -> std::shared_ptr<DeviceRepository> {
      // The configured backend is checked before the API repository is asked for.
      if (ref.watch(appConfigProvider).backend != Backend::api) fakeBackendNotCompiled();
      return ref.watch(apiDeviceRepositoryProvider);
    }};

const StreamProvider<QList<Device>> myDevicesProvider{
    QStringLiteral("myDevicesProvider"),
    [](Ref& ref) { return ref.watch(deviceRepositoryProvider)->watchMyDevices(); },
    {.autoDispose = true}};

const Provider<std::optional<int>> activeDeviceCountProvider{
    QStringLiteral("activeDeviceCountProvider"),
    [](Ref& ref) -> std::optional<int> {
      const AsyncValue<QList<Device>> devices = ref.watch(myDevicesProvider);
      const QList<Device>* list = devices.valueOrNull();
      // No list yet is different from no active device: the first gives no value, the second 0.
      // Three devices of which two are active give 2.
      if (!list) return std::nullopt;
      return int(std::count_if(list->begin(), list->end(),
                               [](const Device& device) { return device.status == DeviceStatus::active; }));
    },
    {.autoDispose = true}};

const StreamProvider<QList<DeviceApprovalRequest>> pendingDeviceApprovalsProvider{
    QStringLiteral("pendingDeviceApprovalsProvider"),
    [](Ref& ref) {
      // Without the capability the repository is not touched; watchers get one empty list rather
      // than waiting for a first value.
      if (!ref.watch(backendCapabilitiesProvider).deviceApproval) {
        return Stream<QList<DeviceApprovalRequest>>::of({QList<DeviceApprovalRequest>{}});
      }
      return ref.watch(deviceRepositoryProvider)->watchPendingApprovals();
    },
    {.autoDispose = true}};

}  // namespace talvio
