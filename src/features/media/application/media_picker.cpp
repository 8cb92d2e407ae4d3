/*
 * Turns what a file dialog gives, a path and perhaps a type, into a LocalFile, and builds the
 * dialog's picture and video filter from the system's MIME database. The type is worked out from
 * the reduced display name, so the name has to be set first.
 */
#include "features/media/application/media_picker.h"

#include "features/media/data/camera_capture_module.h"
#include "l10n/app_localizations.h"
#include "l10n/media_screen_texts.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace talvio {

QString photosAndVideosFilter(const AppLocalizations& texts) {
  QStringList patterns;
  for (const QMimeType& type : QMimeDatabase().allMimeTypes()) {
    const QString name = type.name();
    if (!name.startsWith(QLatin1String("image/")) && !name.startsWith(QLatin1String("video/"))) continue;
    for (const QString& pattern : type.globPatterns()) {
      // Several types can share a pattern; each is listed once.
      if (!patterns.contains(pattern)) patterns.append(pattern);
    }
  }
  patterns.sort();
  return texts.mediaScreen().photosAndVideosFilter(patterns.join(QLatin1Char(' ')));
}

QString pickedMimeOf(const QString& name, const std::optional<QString>& given) {
  // A given type without a slash, such as "jpeg", is ignored and the name decides.
  if (given && given->contains(QLatin1Char('/'))) return *given;
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
  if (!types.isEmpty() && types.first().isValid()) return types.first().name();
  return QStringLiteral("application/octet-stream");
}

QString pickedDisplayName(const QString& given, const QString& path) {
  QString name = given.trimmed();
  if (name.isEmpty()) name = path;
  // A missing separator counts as -1, so the later one wins: in "C:\pics/a.jpg" the slash at 7
  // beats the backslash at 2, leaving "a.jpg".
  const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
  return cut >= 0 ? name.mid(cut + 1) : name;
}

LocalFile pickedFileAt(const QString& path, const std::optional<QString>& givenType) {
  LocalFile file;
  file.path = path;
  file.fileName = pickedDisplayName(QString(), path);
  file.mimeType = pickedMimeOf(file.fileName, givenType);
  // QFileInfo gives 0 for a file that does not exist, so 0 does not prove an empty file.
  file.sizeBytes = QFileInfo(path).size();
  return file;
}

const Provider<std::shared_ptr<CameraCapture>> cameraCaptureProvider{
    QStringLiteral("cameraCaptureProvider"),
    [](Ref&) -> std::shared_ptr<CameraCapture> { return std::make_shared<ModuleCameraCapture>(); }};

}  // namespace talvio
