/*
 * Answers whether a call may use the microphone and camera by combining what the devices report
 * now with refusals remembered in memory. A request sets or clears the refusal flag of its device,
 * and the status methods read that flag to choose between askable and blocked. The flags start out
 * false in each new object, so a block is shown only after a request made through it.
 */
#include "features/calls/data/devices/device_call_permissions.h"

#include "core/diagnostics/developer_log.h"

namespace talvio {

namespace {
const QString kCallPermissionsLog = QStringLiteral("talvio.calls");
}  // namespace

ComputerCameraPermission::ComputerCameraPermission(std::shared_ptr<CallDevicesChannel> channel)
    : channel_(std::move(channel)) {}

QCoro::Task<CallPermission> ComputerCameraPermission::status() { return channel_->cameraStatus(); }

QCoro::Task<CallPermission> ComputerCameraPermission::request() { return channel_->requestCamera(); }

// Nothing is opened here; the attempt is logged and the caller learns of it through false.
QCoro::Task<bool> ComputerCameraPermission::openSettings() {
  developerLog(kCallPermissionsLog, LogLevel::warning,
               QStringLiteral("could not open the camera settings: no settings page on this desktop"));
  co_return false;
}

DeviceCallPermissions::DeviceCallPermissions(std::shared_ptr<VoiceRecorder> recorder,
                                             std::shared_ptr<MicrophoneSettings> microphoneSettings,
                                             std::shared_ptr<CameraPermission> camera)
    : recorder_(std::move(recorder)), microphoneSettings_(std::move(microphoneSettings)), camera_(std::move(camera)) {}

QCoro::Task<CallPermission> DeviceCallPermissions::microphone() {
  auto asking = recorder_->access();
  const MicrophoneAccess access = co_await std::move(asking);
  if (access == MicrophoneAccess::granted) {
    // Forgets an earlier refusal, so access withdrawn later shows as askable again.
    microphoneRefused_ = false;
    co_return CallPermission::granted;
  }
  // The recorder's denied and blocked are not told apart here; only the remembered refusal
  // decides.
  co_return microphoneRefused_ ? CallPermission::blocked : CallPermission::askable;
}

QCoro::Task<CallPermission> DeviceCallPermissions::requestMicrophone() {
  auto asking = recorder_->requestAccess();
  const MicrophoneAccess access = co_await std::move(asking);
  switch (access) {
    case MicrophoneAccess::blocked:
      microphoneRefused_ = true;
      co_return CallPermission::blocked;
    case MicrophoneAccess::denied:
      // Returns before the reset below, so a plain denial leaves the flag as it was.
      co_return CallPermission::askable;
    case MicrophoneAccess::granted:
      break;
  }
  microphoneRefused_ = false;
  co_return CallPermission::granted;
}

QCoro::Task<CallPermission> DeviceCallPermissions::camera() {
  auto asking = camera_->status();
  const CallPermission status = co_await std::move(asking);
  // For example, a blocked status with the flag unset gives askable; after requestCamera() ends
  // blocked, the same status gives blocked.
  if (status == CallPermission::granted) cameraRefused_ = false;
  // A camera the platform calls blocked is offered as askable until a request of this run ends blocked.
  if (status == CallPermission::blocked && !cameraRefused_) co_return CallPermission::askable;
  co_return status;
}

QCoro::Task<CallPermission> DeviceCallPermissions::requestCamera() {
  auto asking = camera_->request();
  const CallPermission answer = co_await std::move(asking);
  // Overwritten by each answer, so askable clears an earlier refusal just as granted does.
  cameraRefused_ = answer == CallPermission::blocked;
  co_return answer;
}

// Leaves microphoneRefused_ alone: only granted access clears it.
QCoro::Task<bool> DeviceCallPermissions::openMicrophoneSettings() {
  auto opening = microphoneSettings_->open();
  co_return co_await std::move(opening);
}

QCoro::Task<bool> DeviceCallPermissions::openCameraSettings() {
  // Cleared before opening, so camera() offers a blocked camera as askable again even when no page
  // could be opened.
  cameraRefused_ = false;
  auto opening = camera_->openSettings();
  co_return co_await std::move(opening);
}

}  // namespace talvio
