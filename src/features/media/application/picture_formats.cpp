#include "features/media/application/picture_formats.h"

namespace talvio {

QList<QByteArray> pictureFormatsOf(const QString& mimeType) {
  const QString type = mimeType.trimmed().toLower();
  if (type == QLatin1String("image/jpeg") || type == QLatin1String("image/jpg") ||
      type == QLatin1String("image/pjpeg")) {
    return {QByteArrayLiteral("jpeg")};
  }
  if (type == QLatin1String("image/png")) return {QByteArrayLiteral("png")};
  if (type == QLatin1String("image/webp")) return {QByteArrayLiteral("webp")};
  if (type == QLatin1String("image/gif")) return {QByteArrayLiteral("gif")};
  // Posters are made as JPEG; PNG is taken too.
  if (type.startsWith(QLatin1String("video/"))) return {QByteArrayLiteral("jpeg"), QByteArrayLiteral("png")};
  return {};
}

std::unique_ptr<QImageReader> pictureReaderOf(QIODevice* device, const QByteArray& format) {
  if (!device) return nullptr;
  if (device->isOpen() && !device->isSequential()) device->seek(0);
  auto reader = std::make_unique<QImageReader>(device, format);
  // Only the named format's reader: never one found by looking at the bytes.
  reader->setAutoDetectImageFormat(false);
  reader->setDecideFormatFromContent(false);
  if (!reader->canRead()) return nullptr;
  return reader;
}

}  // namespace talvio
