/*
 * Maps media kinds and upload purposes to what sending needs: a size limit in bytes, a wire name
 * and a lowercase name. mediaKindOf() turns a MIME type into a kind, and the kind overload of
 * maxBytesOf() gives its limit. Uploads go by purpose, which adds voice.
 */
#include "features/media/domain/media_kind.h"

namespace talvio {

// The prefix test is case-sensitive, so "image/png" is a photo, while "IMAGE/png" and an empty
// type are files.
MediaKind mediaKindOf(const QString& mimeType, bool asFile) {
  if (asFile) return MediaKind::file;
  if (mimeType.startsWith(QLatin1String("image/"))) return MediaKind::photo;
  if (mimeType.startsWith(QLatin1String("video/"))) return MediaKind::video;
  return MediaKind::file;
}

qint64 maxBytesOf(UploadPurpose purpose) {
  switch (purpose) {
    case UploadPurpose::photo:
      return kPhotoLimitBytes;
    case UploadPurpose::video:
      return kVideoLimitBytes;
    case UploadPurpose::file:
      return kFileLimitBytes;
    case UploadPurpose::voice:
      return kVoiceLimitBytes;
  }
  // The switch has no default, so compilers can warn about an unhandled enumerator; a value
  // outside the enum gets the file limit.
  return kFileLimitBytes;
}

qint64 maxBytesOf(MediaKind kind) {
  switch (kind) {
    case MediaKind::photo:
      return kPhotoLimitBytes;
    case MediaKind::video:
      return kVideoLimitBytes;
    case MediaKind::file:
      return kFileLimitBytes;
  }
  return kFileLimitBytes;
}

QString wireKindOf(UploadPurpose purpose) {
  switch (purpose) {
    case UploadPurpose::photo:
      return QStringLiteral("IMAGE");
    case UploadPurpose::video:
      return QStringLiteral("VIDEO");
    case UploadPurpose::file:
      return QStringLiteral("FILE");
    case UploadPurpose::voice:
      return QStringLiteral("AUDIO");
  }
  return QStringLiteral("FILE");
}

QString nameOf(UploadPurpose purpose) {
  switch (purpose) {
    case UploadPurpose::photo:
      return QStringLiteral("photo");
    case UploadPurpose::video:
      return QStringLiteral("video");
    case UploadPurpose::file:
      return QStringLiteral("file");
    case UploadPurpose::voice:
      return QStringLiteral("voice");
  }
  return QStringLiteral("file");
}

QString nameOf(MediaVariant variant) {
  return variant == MediaVariant::original ? QStringLiteral("original") : QStringLiteral("thumbnail");
}

}  // namespace talvio
