#pragma once

#include "features/calls/domain/call_media_enums.h"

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

}  // namespace talvio
