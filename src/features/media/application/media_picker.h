#pragma once

#include "core/di/provider.h"
#include "features/media/domain/camera_capture.h"
#include "features/media/domain/local_file.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QWidget;

namespace talvio {

class AppLocalizations;

struct PickedFiles {
  QList<LocalFile> files;
  bool operator==(const PickedFiles&) const = default;
};
struct PickCancelled {
  bool operator==(const PickCancelled&) const = default;
};
struct PickDenied {
  bool operator==(const PickDenied&) const = default;
};
struct PickNoCamera {
  bool operator==(const PickNoCamera&) const = default;
};
struct PickFailed {
  bool operator==(const PickFailed&) const = default;
};
// What a pick gave.
using PickResult = std::variant<PickedFiles, PickCancelled, PickDenied, PickNoCamera, PickFailed>;

// The one place the app asks the desktop for files to attach.
class MediaPicker {
 public:
  virtual ~MediaPicker() = default;
  // Photos and videos, at most `limit` (below 1 counts as 1).
  virtual QCoro::Task<PickResult> pickPhotosAndVideos(QWidget* parent, int limit) = 0;
  virtual QCoro::Task<PickResult> takePhoto(QWidget* parent) = 0;
  virtual QCoro::Task<PickResult> recordVideo(QWidget* parent) = 0;
  // Files of any type, several at a time.
  virtual QCoro::Task<PickResult> pickFiles(QWidget* parent) = 0;
};

// The photo and video choice's name filter: every name pattern of every
// picture and video type the system knows, so that no such file is hidden.
QString photosAndVideosFilter(const AppLocalizations& texts);
// The given type when it has a "/", else the type of the name's extension,
// else "application/octet-stream".
QString pickedMimeOf(const QString& name, const std::optional<QString>& given = std::nullopt);
// The given name trimmed (the path when it is blank), reduced to its last
// path component (either separator).
QString pickedDisplayName(const QString& given, const QString& path);
// A picked path as a local file: its display name, type and length now.
LocalFile pickedFileAt(const QString& path, const std::optional<QString>& givenType = std::nullopt);

// The desktop's dialogs and the camera page; built in
// presentation/desktop_media_picker.cpp.
extern const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider;
// The machine's cameras, through the camera capture module.
extern const Provider<std::shared_ptr<CameraCapture>> cameraCaptureProvider;

}  // namespace talvio
