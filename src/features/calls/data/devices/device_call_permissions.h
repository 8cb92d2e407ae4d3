#pragma once

#include "features/calls/data/devices/call_devices_channel.h"
#include "features/calls/domain/call_permissions.h"
#include "features/voice/domain/voice_file_store.h"
#include "features/voice/domain/voice_recorder.h"

#include <memory>

namespace talvio {

// The camera permission of a computer over the calls device channel. This
// desktop has no camera settings page: opening it answers false.
class ComputerCameraPermission : public CameraPermission {
 public:
  explicit ComputerCameraPermission(std::shared_ptr<CallDevicesChannel> channel);
  QCoro::Task<CallPermission> status() override;
  QCoro::Task<CallPermission> request() override;
  QCoro::Task<bool> openSettings() override;

 private:
  std::shared_ptr<CallDevicesChannel> channel_;
};

// The call permissions over the voice recorder's microphone access, the
// microphone's settings page and the camera permission, with what this run learned: a request that ended blocked makes the device
// show blocked until access is granted (microphone) or its settings page was
// opened (camera).
class DeviceCallPermissions : public CallPermissions {
 public:
  DeviceCallPermissions(std::shared_ptr<VoiceRecorder> recorder, std::shared_ptr<MicrophoneSettings> microphoneSettings,
                        std::shared_ptr<CameraPermission> camera);
  QCoro::Task<CallPermission> microphone() override;
  QCoro::Task<CallPermission> requestMicrophone() override;
  QCoro::Task<CallPermission> camera() override;
  QCoro::Task<CallPermission> requestCamera() override;
  QCoro::Task<bool> openMicrophoneSettings() override;
  QCoro::Task<bool> openCameraSettings() override;

 private:
  std::shared_ptr<VoiceRecorder> recorder_;
  std::shared_ptr<MicrophoneSettings> microphoneSettings_;
  std::shared_ptr<CameraPermission> camera_;
  bool microphoneRefused_ = false;
  bool cameraRefused_ = false;
};

}  // namespace talvio
