#pragma once

#include <QString>
#include <QtGlobal>

namespace talvio {

// What a file is sent as.
enum class MediaKind { photo, video, file };

// File when `asFile`; photo for "image/…", video for "video/…", file otherwise.
MediaKind mediaKindOf(const QString& mimeType, bool asFile = false);

// What an upload is for: it fixes the largest size accepted and the wire kind.
enum class UploadPurpose { photo, video, file, voice };

inline constexpr qint64 kPhotoLimitBytes = 10'485'760;   // 10 MiB
inline constexpr qint64 kVideoLimitBytes = 104'857'600;  // 100 MiB
inline constexpr qint64 kFileLimitBytes = 104'857'600;   // 100 MiB
inline constexpr qint64 kVoiceLimitBytes = 10'485'760;   // 10 MiB

// The largest file accepted for the purpose.
qint64 maxBytesOf(UploadPurpose purpose);
// The limit of a kind when sent: a photo's 10 MiB, else 100 MiB.
qint64 maxBytesOf(MediaKind kind);
// "IMAGE", "VIDEO", "FILE", "AUDIO".
QString wireKindOf(UploadPurpose purpose);
// "photo", "video", "file", "voice".
QString nameOf(UploadPurpose purpose);

// Which bytes of a stored media item: the stored file, or what bubbles and
// tiles show (a video's poster, the file itself for anything else).
enum class MediaVariant { original, thumbnail };

// "original", "thumbnail".
QString nameOf(MediaVariant variant);

}  // namespace talvio
