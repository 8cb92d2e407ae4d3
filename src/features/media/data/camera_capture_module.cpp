#include "features/media/data/camera_capture_module.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/assets.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

#include <dlfcn.h>

namespace talvio {

CameraCapture* ModuleCameraCapture::module() {
  if (module_) return module_.get();
  static cameracapture::OpenFunction open = nullptr;
  if (!open) {
    const QString path = QDir(appLibraryDirectory()).filePath(QLatin1String(cameracapture::kModuleFile));
    // Kept open for the rest of the process.
    void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("the camera capture module cannot be loaded");
    open = reinterpret_cast<cameracapture::OpenFunction>(::dlsym(handle, cameracapture::kOpenSymbol));
    if (!open) throw std::runtime_error("the camera capture module has no entry point");
  }
  cameracapture::Config config;
  config.log = [](int level, const QString& message) {
    developerLog(QStringLiteral("talvio.media"), level, message);
  };
  QString error;
  module_.reset(open(&config, &error));
  if (!module_) throw std::runtime_error("the camera capture module made no capture: " + error.toStdString());
  return module_.get();
}

bool ModuleCameraCapture::hasCamera() { return module()->hasCamera(); }

std::unique_ptr<CameraSession> ModuleCameraCapture::open() { return module()->open(); }

}  // namespace talvio
