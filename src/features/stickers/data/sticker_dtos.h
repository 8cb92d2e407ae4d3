#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// The JSON objects of the sticker endpoints, read strictly: a missing required
// key or a value of the wrong type fails the whole object, and a bad sticker
// fails its set, a bad set its page.
struct StickerDto {
  QString id;
  QString setId;
  std::optional<QString> emoji;
  // A signed download address; empty when the backend gave none.
  QString url;
  std::optional<QDateTime> expiresAt;

  bool operator==(const StickerDto& other) const;
  QString toString() const;
  Json toJson() const;
  static StickerDto fromJson(const Json& json);
};

struct StickerSetDto {
  QString id;
  QString name;
  bool added = false;
  // None for a summary without its stickers (not the same as an empty list).
  std::optional<QList<StickerDto>> stickers;

  bool operator==(const StickerSetDto&) const = default;
  QString toString() const;
  Json toJson() const;
  static StickerSetDto fromJson(const Json& json);
};

struct StickerCatalogPageDto {
  QList<StickerSetDto> data;
  std::optional<QString> nextCursor;

  bool operator==(const StickerCatalogPageDto&) const = default;
  QString toString() const;
  Json toJson() const;
  static StickerCatalogPageDto fromJson(const Json& json);
};

// A JSON list, or an object whose "data" is one; JsonFormatError "expected a
// JSON list" otherwise, and "expected a JSON object" for an item that is not one.
QList<StickerSetDto> readStickerSetList(const Json& body);
QList<StickerDto> readStickerList(const Json& body);

}  // namespace talvio
