/*
 * Fetches the signed-in devices from the backend and turns sign-out requests into HTTP deletes.
 * One Poller owns the fetching: its callback gets the list through ApiClient and parses it with
 * parseDevices, and the watch methods hand out the poller's streams. A successful sign-out starts
 * another poll instead of editing the list locally, so watchers see only what the backend reports.
 * The last polled value also serves to recognise the current device before a sign-out is sent.
 */
#include "features/devices/data/api/api_device_repository.h"

#include "core/diagnostics/developer_log.h"
#include "core/network/api_client.h"
#include "features/devices/data/api/device_response_dto.h"

#include <nlohmann/json.hpp>

namespace talvio {

namespace {
const QString devicesPath = QStringLiteral("/api/v1/mobile/devices");
}  // namespace

// Spells out the same segments as devicesPath, so the two must change together.
QString DeviceApiPaths::device(const QString& deviceId) {
  return apiPath(
      {QStringLiteral("api"), QStringLiteral("v1"), QStringLiteral("mobile"), QStringLiteral("devices"), deviceId});
}

// A null `clock` selects Clock::current(). The clock is held by reference and also handed to the
// poller by address, so it must outlive this object.
ApiDeviceRepository::ApiDeviceRepository(std::shared_ptr<ApiClient> api, std::shared_ptr<ForegroundSignal> foreground,
                                         std::shared_ptr<ConnectionMonitor> monitor,
                                         std::shared_ptr<SocketSignal> socket, Clock* clock)
    : api_(std::move(api)), clock_(clock ? *clock : Clock::current()) {
  PollerOptions options;
  options.socket = std::move(socket);
  options.clock = &clock_;
  // The fetch captures the client and the clock rather than `this`. The time is read once per
  // fetch, so all entries of one response share the same fallback for missing times.
  poller_ = std::make_unique<Poller<QList<Device>>>(
      std::move(monitor), QStringLiteral("devices"),
      [api = api_, clock = &clock_]() -> QCoro::Task<Result<QList<Device>>> {
        const QDateTime now = clock->now().toUTC();
        // Named before the wait: temporaries inside a co_await are not safe with this compiler.
        auto read = [now](const ApiResponse& response) { return parseDevices(response.body(), now); };
        auto request = api->get(devicesPath, std::move(read));
        co_return co_await std::move(request);
      },
      std::move(foreground), pollInterval, options);
}

ApiDeviceRepository::~ApiDeviceRepository() { dispose(); }

// The destructor calls this too, so the poller is disposed twice after an explicit call and has to
// tolerate that.
void ApiDeviceRepository::dispose() { poller_->dispose(); }

QList<Device> ApiDeviceRepository::parseDevices(const nlohmann::json& body, const QDateTime& nowUtc) {
  const nlohmann::json* list = &body;
  // Accepts a bare array as well as an object with the array under "data". An object without that
  // key leaves `list` null and ends in the exception below.
  if (body.is_object()) {
    const auto data = body.find("data");
    list = data != body.end() ? &*data : nullptr;
  }
  if (!list || !list->is_array()) throw DeviceFormatError("expected a JSON list");
  QList<Device> devices;
  for (const auto& entry : *list) {
    try {
      devices.append(DeviceResponseDto::fromJson(entry).toDevice(nowUtc));
    } catch (const DeviceFormatError&) {
      // One bad entry must not hide the others.
      developerLog(QStringLiteral("talvio.auth"), LogLevel::warning, QStringLiteral("skipped an unreadable device: "),
                   std::current_exception());
    }
  }
  sortDevices(devices);
  return devices;
}

Stream<QList<Device>> ApiDeviceRepository::watchMyDevices() { return poller_->watch(); }

Stream<AppFailure> ApiDeviceRepository::watchFetchFailures() { return poller_->failures(); }

QCoro::Task<Result<void>> ApiDeviceRepository::refreshDevices() {
  auto poll = poller_->pollNow();
  const Result<QList<Device>> result = co_await std::move(poll);
  if (const Err* failed = result.err()) co_return *failed;
  co_return Ok<void>{};
}

void ApiDeviceRepository::refreshSoon() { (void)poller_->pollNow(); }

QCoro::Task<Result<void>> ApiDeviceRepository::signOutDevice(QString deviceId) {
  // Before the first list has arrived there is no value to check, and the request goes to the
  // backend unchecked.
  if (const auto devices = poller_->value()) {
    for (const Device& device : *devices) {
      if (device.isCurrent && device.id == deviceId) {
        co_return Err{AppFailure::validation(QStringLiteral("deviceId"), QStringLiteral("current_device"))};
      }
    }
  }
  const QString path = DeviceApiPaths::device(deviceId);
  const Result<void> result = co_await api_->del(path, ApiClient::ignoreBody);
  if (result.ok()) refreshSoon();
  co_return result;
}

QCoro::Task<Result<void>> ApiDeviceRepository::signOutAllOtherDevices() {
  const QString path = devicesPath + QStringLiteral("/other");
  const Result<void> result = co_await api_->del(path, ApiClient::ignoreBody);
  if (result.ok()) refreshSoon();
  co_return result;
}

QCoro::Task<Result<void>> ApiDeviceRepository::approveDevice(QString) { co_return Err{AppFailure::notFound()}; }

Stream<QList<DeviceApprovalRequest>> ApiDeviceRepository::watchPendingApprovals() {
  return Stream<QList<DeviceApprovalRequest>>::of({QList<DeviceApprovalRequest>{}});
}

}  // namespace talvio
