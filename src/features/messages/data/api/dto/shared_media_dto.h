/*
 * Holds the value types for one shared media item and for a page of them, each convertible from
 * and to JSON and comparable member by member.
 */
#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/lenient_json.h"
#include "features/messages/data/api/dto/media_response_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace talvio {

struct SharedMediaItemDto {
  static constexpr const char* kTypeName = "SharedMediaItemDto";
  // Field order matters: fromJson initialises this struct by position, so a field moved or
  // inserted here must be moved there too.
  QString messageId;
  // Read strictly: an unreadable media item fails the item.
  MediaResponseDto media;
  std::optional<qint64> seq;
  std::optional<QDateTime> createdAt;
  std::optional<QString> senderId;

  bool operator==(const SharedMediaItemDto&) const = default;
  static SharedMediaItemDto fromJson(const Json& json);
  Json toJson() const;
};

// One page of a chat's shared media.
struct SharedMediaPageDto {
  static constexpr const char* kTypeName = "SharedMediaPageDto";
  QList<SharedMediaItemDto> data;
  // Read as an optional string, so a page without a cursor is still a valid page.
  std::optional<QString> nextCursor;

  bool operator==(const SharedMediaPageDto&) const = default;
  static SharedMediaPageDto fromJson(const Json& json);
  Json toJson() const;
};

using SharedMediaItemDtoListConverter = LenientListConverter<SharedMediaItemDto>;

}  // namespace talvio
