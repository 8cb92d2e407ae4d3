/*
 * Converts sticker JSON to and from DTOs and reads lists that come bare or wrapped in an object.
 * Each fromJson reads through a StrictJson that carries the DTO's name, and nested items go
 * through their own type's fromJson, so an error in one sticker passes up through its set and
 * page. Lists inside a DTO report a bad item through the enclosing reader, while the body readers
 * have no such reader and throw JsonFormatError themselves.
 */
#include "features/stickers/data/sticker_dtos.h"

#include "core/utils/json/iso_time.h"
#include "core/utils/json/json_errors.h"
#include "core/utils/json/json_writer.h"
#include "core/utils/json/strict_json.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

const char* const kStickerDtoName = "StickerDto";
const char* const kStickerSetDtoName = "StickerSetDto";
const char* const kStickerPageDtoName = "StickerCatalogPageDto";

// Strict: a string that is not an ISO 8601 instant fails like a wrong type.
std::optional<QDateTime> readStickerExpiry(const StrictJson& read) {
  const std::optional<QString> text = read.optionalString("expiresAt");
  // A missing expiry is valid, and the repository then treats the address as one that does not
  // expire.
  if (!text) return std::nullopt;
  const std::optional<QDateTime> time = parseIsoInstant(*text);
  if (!time) read.fail("expiresAt", QStringLiteral("expected an ISO 8601 date and time"));
  return time;
}

// A bad item is reported under the list's key, not skipped. Errors inside an item come from
// T::fromJson under that type's own name.
template <class T>
QList<T> readStrictStickerItems(const StrictJson& read, const Json& list, const char* key) {
  QList<T> items;
  for (const Json& item : list) {
    if (!item.is_object()) read.fail(key, QStringLiteral("expected a JSON object"));
    items.append(T::fromJson(item));
  }
  return items;
}

// Returns a reference into body, so body must outlive its use. An object whose data is missing or
// not a list gives the same error as any other wrong body.
const Json& stickerListBody(const Json& body) {
  if (body.is_array()) return body;
  if (body.is_object()) {
    const auto data = body.find("data");
    if (data != body.end() && data->is_array()) return *data;
  }
  throw JsonFormatError(QStringLiteral("expected a JSON list"));
}

template <class T>
QList<T> readStickerBodyItems(const Json& body) {
  QList<T> items;
  for (const Json& item : stickerListBody(body)) {
    if (!item.is_object()) throw JsonFormatError(QStringLiteral("expected a JSON object"));
    items.append(T::fromJson(item));
  }
  return items;
}

QString optionalStickerDtoText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("null"); }

}  // namespace

// Written out because expiresAt is compared through sameInstant, so a new field must be added here
// by hand. The defaulted comparison of StickerSetDto relies on this one for its stickers.
bool StickerDto::operator==(const StickerDto& other) const {
  return id == other.id && setId == other.setId && emoji == other.emoji && url == other.url &&
         sameInstant(expiresAt, other.expiresAt);
}

QString StickerDto::toString() const {
  return QStringLiteral("StickerDto(id: %1, setId: %2, emoji: %3, url: %4, expiresAt: %5)")
      .arg(id, setId, optionalStickerDtoText(emoji), url,
           expiresAt ? formatIsoInstant(*expiresAt) : QStringLiteral("null"));
}

// url is written even when empty, while a missing emoji or expiresAt leaves its key out.
Json StickerDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"setId", setId.toStdString()}};
  json_writer::putIfSet(json, "emoji", emoji);
  json["url"] = url.toStdString();
  if (expiresAt) json["expiresAt"] = formatIsoInstant(*expiresAt).toStdString();
  return json;
}

// Only id and setId are required. A missing url becomes an empty string, which the repository
// treats as no address.
StickerDto StickerDto::fromJson(const Json& json) {
  const StrictJson read(json, kStickerDtoName);
  StickerDto dto;
  dto.id = read.string("id");
  dto.setId = read.string("setId");
  dto.emoji = read.optionalString("emoji");
  dto.url = read.stringOr("url", QString());
  dto.expiresAt = readStickerExpiry(read);
  return dto;
}

// Prints null for a missing sticker list and [] for an empty one.
QString StickerSetDto::toString() const {
  QString list = QStringLiteral("null");
  if (stickers) {
    QStringList items;
    for (const StickerDto& sticker : *stickers) items.append(sticker.toString());
    list = QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
  }
  return QStringLiteral("StickerSetDto(id: %1, name: %2, added: %3, stickers: %4)")
      .arg(id, name, added ? QStringLiteral("true") : QStringLiteral("false"), list);
}

Json StickerSetDto::toJson() const {
  Json json{{"id", id.toStdString()}, {"name", name.toStdString()}, {"added", added}};
  // Writing the key only when the list is set keeps a summary a summary when it is read back.
  if (stickers) {
    Json list = Json::array();
    for (const StickerDto& sticker : *stickers) list.push_back(sticker.toJson());
    json["stickers"] = std::move(list);
  }
  return json;
}

StickerSetDto StickerSetDto::fromJson(const Json& json) {
  const StrictJson read(json, kStickerSetDtoName);
  StickerSetDto dto;
  dto.id = read.string("id");
  dto.name = read.stringOr("name", QString());
  dto.added = read.booleanOr("added", false);
  // Without the key stickers stays unset; an empty array sets it to an empty list.
  if (const Json* list = read.optionalArray("stickers")) {
    dto.stickers = readStrictStickerItems<StickerDto>(read, *list, "stickers");
  }
  return dto;
}

QString StickerCatalogPageDto::toString() const {
  QStringList items;
  for (const StickerSetDto& set : data) items.append(set.toString());
  return QStringLiteral("StickerCatalogPageDto(data: [%1], nextCursor: %2)")
      .arg(items.join(QStringLiteral(", ")), optionalStickerDtoText(nextCursor));
}

Json StickerCatalogPageDto::toJson() const {
  Json list = Json::array();
  for (const StickerSetDto& set : data) list.push_back(set.toJson());
  Json json{{"data", std::move(list)}};
  json_writer::putIfSet(json, "nextCursor", nextCursor);
  return json;
}

StickerCatalogPageDto StickerCatalogPageDto::fromJson(const Json& json) {
  const StrictJson read(json, kStickerPageDtoName);
  StickerCatalogPageDto dto;
  // A page without data reads as an empty page, not a failure, and fetchPacks still follows its
  // cursor.
  if (const Json* list = read.optionalArray("data")) dto.data = readStrictStickerItems<StickerSetDto>(read, *list, "data");
  dto.nextCursor = read.optionalString("nextCursor");
  return dto;
}

// Returns only the list: a cursor beside it is not read, so catalog pages go through
// StickerCatalogPageDto.
QList<StickerSetDto> readStickerSetList(const Json& body) { return readStickerBodyItems<StickerSetDto>(body); }

QList<StickerDto> readStickerList(const Json& body) { return readStickerBodyItems<StickerDto>(body); }

}  // namespace talvio
