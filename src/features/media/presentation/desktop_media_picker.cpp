/*
 * Gets files from Qt's file dialogs, or from the camera page, and reports the outcome as a
 * PickResult. The two dialog choices share one function that asks and one that checks the paths.
 * The two camera choices share capture(), which needs a camera session and then a folder before it
 * can open the page, and which removes that folder again if the page brings back no files.
 */
#include "features/media/presentation/desktop_media_picker.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/overloaded.h"
#include "features/media/data/picked_copies.h"
#include "features/media/presentation/camera_screen.h"
#include "l10n/app_localizations.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

#include <exception>
#include <variant>

namespace talvio {

namespace {

const QString kDesktopPickerLog = QStringLiteral("talvio.media");

// `limit` only chooses the kind of dialog: for media, 1 allows a single file and 5 opens the
// multiple choice. Without onlyMedia it has no effect, which is why pickFiles() can pass 0.
QStringList desktopPickerChoose(QWidget* parent, bool onlyMedia, int limit) {
  const QString filter = onlyMedia ? photosAndVideosFilter(AppLocalizations::ofOrEnglish(parent)) : QString();
  if (onlyMedia && limit <= 1) {
    const QString one = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    // A cancelled dialog returns an empty string. It must become an empty list, as a list holding
    // one empty path would be reported as a failure instead of a cancel.
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  // The dialog cannot stop at the limit: all that was chosen goes on, and the
  // preview says how many did not fit rather than dropping them unsaid.
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
}

// All or nothing: if the second of three paths is no longer a regular file, the whole pick fails
// and the first is not returned.
PickResult desktopPickerResultOf(const QStringList& paths) {
  if (paths.isEmpty()) return PickCancelled{};
  PickedFiles picked;
  for (const QString& path : paths) {
    const QFileInfo info(path);
    if (!info.isFile()) return PickFailed{};
    picked.files.append(pickedFileAt(path));
  }
  return picked;
}

}  // namespace

DesktopMediaPicker::DesktopMediaPicker(std::shared_ptr<CameraCapture> cameras) : cameras_(std::move(cameras)) {}

QCoro::Task<PickResult> DesktopMediaPicker::pickPhotosAndVideos(QWidget* parent, int limit) {
  co_return desktopPickerResultOf(desktopPickerChoose(parent, true, std::max(1, limit)));
}

QCoro::Task<PickResult> DesktopMediaPicker::takePhoto(QWidget* parent) {
  auto capturing = capture(parent, CameraMode::photo);
  co_return co_await std::move(capturing);
}

QCoro::Task<PickResult> DesktopMediaPicker::recordVideo(QWidget* parent) {
  auto capturing = capture(parent, CameraMode::video);
  co_return co_await std::move(capturing);
}

QCoro::Task<PickResult> DesktopMediaPicker::pickFiles(QWidget* parent) {
  co_return desktopPickerResultOf(desktopPickerChoose(parent, false, 0));
}

QCoro::Task<PickResult> DesktopMediaPicker::capture(QWidget* parent, CameraMode mode) {
  QPointer<QWidget> where(parent);
  std::unique_ptr<CameraSession> session;
  try {
    // Listing and opening share the try block, so an exception from either is logged and becomes
    // PickFailed. Having no capture object at all counts as having no camera.
    if (!cameras_ || !cameras_->hasCamera()) co_return PickNoCamera{};
    session = cameras_->open();
  } catch (const std::exception&) {
    developerLog(kDesktopPickerLog, LogLevel::warning, QStringLiteral("picker failed: camera_unavailable"),
                 std::current_exception());
    co_return PickFailed{};
  }
  // Listed a moment ago, gone now.
  if (!session) co_return PickNoCamera{};
  QString folder;
  try {
    // Made only once a session exists, so a computer without a camera gets no folder. If this
    // fails, leaving the coroutine destroys the session.
    folder = makePickedCopyFolder();
  } catch (const std::exception&) {
    developerLog(kDesktopPickerLog, LogLevel::warning, QStringLiteral("picked file unreadable: null"));
    co_return PickFailed{};
  }
  if (!where) co_return PickCancelled{};
  // The session now belongs to the camera page; `folder` is passed as a copy because it is needed
  // again after the wait.
  auto capturing = captureWithCamera(where, std::move(session), mode, folder);
  const PickResult result = co_await std::move(capturing);
  // Nothing was kept: the pick's folder goes (only while it is empty).
  std::visit(Overloaded{
                 [](const PickedFiles&) {},
                 [&](const auto&) { QDir().rmdir(folder); },
             },
             result);
  co_return result;
}

const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider{
    QStringLiteral("mediaPickerProvider"), [](Ref& ref) -> std::shared_ptr<MediaPicker> {
      return std::make_shared<DesktopMediaPicker>(ref.read(cameraCaptureProvider));
    }};

}  // namespace talvio
