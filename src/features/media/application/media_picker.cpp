#include "features/media/application/media_picker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPointer>

namespace talvio {

namespace {

QStringList mediaPickerChoose(QWidget* parent, bool onlyMedia, int limit) {
  const QString filter = onlyMedia ? photosAndVideosFilter() : QString();
  if (onlyMedia && limit <= 1) {
    const QString one = QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
    return one.isEmpty() ? QStringList() : QStringList{one};
  }
  // The dialog cannot stop at the limit: all that was chosen goes on, and the
  // preview says how many did not fit rather than dropping them unsaid.
  return QFileDialog::getOpenFileNames(parent, QString(), QString(), filter);
}

PickResult mediaPickerResultOf(const QStringList& paths) {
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

QString photosAndVideosFilter() {
  QStringList patterns;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    const QString name = type.name();
    if (!name.startsWith(QLatin1String("image/")) && !name.startsWith(QLatin1String("video/"))) continue;
    for (const QString& pattern : type.globPatterns()) {
      if (!patterns.contains(pattern)) patterns.append(pattern);
    }
  }
  patterns.sort();
  return QStringLiteral("Photos and videos (%1)").arg(patterns.join(QLatin1Char(' ')));
}

QString pickedMimeOf(const QString& name, const std::optional<QString>& given) {
  if (given && given->contains(QLatin1Char('/'))) return *given;
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
  if (!types.isEmpty() && types.first().isValid()) return types.first().name();
  return QStringLiteral("application/octet-stream");
}

QString pickedDisplayName(const QString& given, const QString& path) {
  QString name = given.trimmed();
  if (name.isEmpty()) name = path;
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return cut >= 0 ? name.mid(cut + 1) : name;
}

LocalFile pickedFileAt(const QString& path, const std::optional<QString>& givenType) {
  LocalFile file;
  file.path = path;
  file.fileName = pickedDisplayName(QString(), path);
  file.mimeType = pickedMimeOf(file.fileName, givenType);
  file.sizeBytes = QFileInfo(path).size();
  return file;
}

QCoro::Task<PickResult> DesktopMediaPicker::pickPhotosAndVideos(QWidget* parent, int limit) {
  co_return mediaPickerResultOf(mediaPickerChoose(parent, true, std::max(1, limit)));
}

QCoro::Task<PickResult> DesktopMediaPicker::takePhoto(QWidget*) { co_return PickNoCamera{}; }

QCoro::Task<PickResult> DesktopMediaPicker::recordVideo(QWidget*) { co_return PickNoCamera{}; }

QCoro::Task<PickResult> DesktopMediaPicker::pickFiles(QWidget* parent) {
  co_return mediaPickerResultOf(mediaPickerChoose(parent, false, 0));
}

const Provider<std::shared_ptr<MediaPicker>> mediaPickerProvider{
    QStringLiteral("mediaPickerProvider"),
    [](Ref&) -> std::shared_ptr<MediaPicker> { return std::make_shared<DesktopMediaPicker>(); }};

}  // namespace talvio
