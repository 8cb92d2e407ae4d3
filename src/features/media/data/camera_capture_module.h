#pragma once

#include "features/media/domain/camera_capture.h"

#include <functional>
#include <memory>

namespace talvio {

// What the camera capture module offers the app. The module (opened with the
// first use of the camera) holds Qt Multimedia, so that start-up does not map it.
namespace cameracapture {

struct Config {
  // Lines for the developer log, at a level of the app's log.
  std::function<void(int level, const QString& message)> log;
};

using OpenFunction = CameraCapture* (*)(const Config* config, QString* error);
inline constexpr const char* kOpenSymbol = "talvio_camera_capture_open";
inline constexpr const char* kModuleFile = "libtalvio_camera_capture.so";

}  // namespace cameracapture

// The cameras through the module, opened on the first question. A module that
// cannot be opened throws std::runtime_error from that question.
class ModuleCameraCapture final : public CameraCapture {
 public:
  bool hasCamera() override;
  std::unique_ptr<CameraSession> open() override;

 private:
  CameraCapture* module();

  std::unique_ptr<CameraCapture> module_;
};

}  // namespace talvio
