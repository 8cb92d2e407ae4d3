#pragma once

#include "features/media/application/media_picker.h"
#include "features/media/domain/camera_capture.h"

#include <memory>

namespace talvio {

enum class CameraMode;

// The desktop's file dialogs, and the camera page for the camera choices:
// "no camera" only when the system lists no video input.
class DesktopMediaPicker final : public MediaPicker {
 public:
  explicit DesktopMediaPicker(std::shared_ptr<CameraCapture> cameras);

  QCoro::Task<PickResult> pickPhotosAndVideos(QWidget* parent, int limit) override;
  QCoro::Task<PickResult> takePhoto(QWidget* parent) override;
  QCoro::Task<PickResult> recordVideo(QWidget* parent) override;
  QCoro::Task<PickResult> pickFiles(QWidget* parent) override;

 private:
  QCoro::Task<PickResult> capture(QWidget* parent, CameraMode mode);

  std::shared_ptr<CameraCapture> cameras_;
};

}  // namespace talvio
