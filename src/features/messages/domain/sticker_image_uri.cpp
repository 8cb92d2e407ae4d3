/*
 * Builds and reads the URIs that name a sticker image by pack and sticker id.
 */
#include "features/messages/domain/sticker_image_uri.h"

#include <QStringList>
#include <QUrl>

namespace talvio::StickerImageUri {

namespace {
const QString kStickerUriScheme = QStringLiteral("talvio-sticker");
}

QString of(const QString& packId, const QString& stickerId) {
  // Encoding turns a slash inside an id into %2F, so "a/b" stays one path segment.
  return kStickerUriScheme + QStringLiteral("://sticker/") + QString::fromUtf8(QUrl::toPercentEncoding(packId)) +
         QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(stickerId));
}

std::optional<std::pair<QString, QString>> parse(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != kStickerUriScheme) return std::nullopt;
  // The path is split while still encoded; decoding first would turn %2F into a separator.
  // "/p1/s2" gives "p1" and "s2"; "/p1" is refused.
  const QString path = url.path(QUrl::FullyEncoded);
  const QStringList segments = path.mid(1).split(QLatin1Char('/'));
  if (!path.startsWith(QLatin1Char('/')) || segments.size() != 2 || segments[0].isEmpty() || segments[1].isEmpty()) {
    return std::nullopt;
  }
  return std::make_pair(QUrl::fromPercentEncoding(segments[0].toUtf8()),
                        QUrl::fromPercentEncoding(segments[1].toUtf8()));
}

}  // namespace talvio::StickerImageUri
