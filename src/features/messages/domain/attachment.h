#pragma once

#include "core/utils/json/json.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

namespace talvio {

// A file carried by a message: at the backend (media id) or, until uploaded,
// still on this device (local id and file URI).
struct Attachment {
  QString id;
  QString url;
  QString fileName;
  // Albums and shared-media filters test its "image/" or "video/" prefix.
  QString mimeType;
  qint64 sizeBytes = 0;
  std::optional<qint64> width;
  std::optional<qint64> height;
  std::optional<std::chrono::microseconds> duration;
  std::optional<QString> thumbnailUrl;

  bool operator==(const Attachment&) const = default;

  bool isVideo() const { return mimeType.startsWith(QLatin1String("video/")); }
  bool isImage() const { return mimeType.startsWith(QLatin1String("image/")); }
  Attachment withDuration(std::optional<std::chrono::microseconds> value) const;

  // "Attachment(id: m1, mimeType: image/jpeg, sizeBytes: 12)": no names or URLs.
  QString toString() const;

  // "id", "url", "fileName", "mimeType", "sizeBytes", then "width", "height",
  // "durationMs" (whole milliseconds) and "thumbnailUrl" when set.
  Json toJson() const;
  // Strict; "durationMs" must be a JSON integer. Raises JsonFieldError.
  static Attachment fromJson(const Json& json);
};

}  // namespace talvio
