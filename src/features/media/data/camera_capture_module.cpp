/*
 * Loads the camera module when a camera question first comes up and passes both questions on to
 * the capture object it makes. That object is kept, so later calls skip the loading.
 */
#include "features/media/data/camera_capture_module.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/library_symbol.h"

#include <stdexcept>

namespace talvio {

CameraCapture* ModuleCameraCapture::module() {
  if (module_) return module_.get();
  // Static, so a resolved entry point also serves other instances.
  static cameracapture::OpenFunction open = nullptr;
  if (!open) {
    if (const auto problem = openAppModule(cameracapture::kModuleFile, cameracapture::kOpenSymbol, open)) {
      throw std::runtime_error(problem->loaded ? "the camera capture module has no entry point"
                                               : "the camera capture module cannot be loaded");
    }
  }
  cameracapture::Config config;
  config.log = [](int level, const QString& message) {
    developerLog(QStringLiteral("talvio.media"), level, message);
  };
  QString error;
  // A null answer leaves module_ empty, so the next call tries again.
  module_.reset(open(&config, &error));
  if (!module_) throw std::runtime_error("the camera capture module made no capture: " + error.toStdString());
  return module_.get();
}

bool ModuleCameraCapture::hasCamera() { return module()->hasCamera(); }

std::unique_ptr<CameraSession> ModuleCameraCapture::open() { return module()->open(); }

}  // namespace talvio
