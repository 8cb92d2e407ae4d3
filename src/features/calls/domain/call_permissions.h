#pragma once

#include "features/calls/domain/call_media_enums.h"
#include "features/voice/domain/microphone_access.h"

#include <QCoroTask>

namespace talvio {

// May the microphone and the camera be used, can they be asked for, and the
// system settings pages that change the answers.
class CallPermissions {
 public:
  virtual ~CallPermissions() = default;
  virtual QCoro::Task<CallPermission> microphone() = 0;
  virtual QCoro::Task<CallPermission> requestMicrophone() = 0;
  virtual QCoro::Task<CallPermission> camera() = 0;
  virtual QCoro::Task<CallPermission> requestCamera() = 0;
  virtual QCoro::Task<bool> openMicrophoneSettings() = 0;
  virtual QCoro::Task<bool> openCameraSettings() = 0;
};

// The camera permission of the platform.
class CameraPermission {
 public:
  virtual ~CameraPermission() = default;
  virtual QCoro::Task<CallPermission> status() = 0;
  virtual QCoro::Task<CallPermission> request() = 0;
  virtual QCoro::Task<bool> openSettings() = 0;
};

// The microphone access the voice recorder has: without a prompt (granted or
// denied), or after one (granted, denied: the prompt was answered no, or
// blocked), and the microphone's settings page.
class MicrophoneAccessSource {
 public:
  virtual ~MicrophoneAccessSource() = default;
  virtual QCoro::Task<MicrophoneAccess> access() = 0;
  virtual QCoro::Task<MicrophoneAccess> requestAccess() = 0;
  virtual QCoro::Task<bool> openSettings() = 0;
};

}  // namespace talvio
