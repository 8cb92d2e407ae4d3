/*
 * Copies an attachment with another duration and converts attachments to and from JSON. toJson()
 * and fromJson() share their keys, so a change to one needs the same change in the other.
 */
#include "features/messages/domain/attachment.h"

#include "core/utils/json/strict_json.h"
#include "features/messages/domain/duration_milliseconds.h"

#include <nlohmann/json.hpp>

namespace talvio {

Attachment Attachment::withDuration(std::optional<std::chrono::microseconds> value) const {
  Attachment copy = *this;
  copy.duration = value;
  return copy;
}

QString Attachment::toString() const {
  return QStringLiteral("Attachment(id: %1, mimeType: %2, sizeBytes: %3)").arg(id, mimeType).arg(sizeBytes);
}

Json Attachment::toJson() const {
  Json json{{"id", id.toStdString()},
            {"url", url.toStdString()},
            {"fileName", fileName.toStdString()},
            {"mimeType", mimeType.toStdString()},
            {"sizeBytes", sizeBytes}};
  // Unset values leave their key out instead of writing null.
  if (width) json["width"] = *width;
  if (height) json["height"] = *height;
  // The part below a millisecond is lost: 1,500,700 µs is written as 1500 and read back as
  // 1,500,000 µs, so the attachment read back may not equal the one written.
  if (duration) json["durationMs"] = DurationMillisecondsConverter::toJson(*duration);
  if (thumbnailUrl) json["thumbnailUrl"] = thumbnailUrl->toStdString();
  return json;
}

Attachment Attachment::fromJson(const Json& json) {
  const StrictJson read(json, "Attachment");
  Attachment attachment;
  attachment.id = read.string("id");
  attachment.url = read.string("url");
  attachment.fileName = read.string("fileName");
  attachment.mimeType = read.string("mimeType");
  attachment.sizeBytes = read.integer("sizeBytes");
  attachment.width = read.optionalInteger("width");
  attachment.height = read.optionalInteger("height");
  if (const auto ms = read.optionalWholeInteger("durationMs")) {
    attachment.duration = DurationMillisecondsConverter::fromJson(*ms);
  }
  attachment.thumbnailUrl = read.optionalString("thumbnailUrl");
  return attachment;
}

}  // namespace talvio
