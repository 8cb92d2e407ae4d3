/*
 * Plain value records that a caller fills in and turns into a request body through toJson; none of
 * them can be read back from JSON. Location and mentions reuse the response records, so a field
 * changed there changes these requests too.
 */
#pragma once

// Bodies of the message requests; written only.

#include "core/utils/json/json.h"
#include "features/messages/data/api/dto/message_response_dto.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace talvio {

struct SendMessageDto {
  QString clientMessageId;
  // Starts as text, so a sticker, media or location message has to set it explicitly.
  MessageTypeDto type = MessageTypeDto::text;
  std::optional<QString> text;
  std::optional<QStringList> mediaIds;
  std::optional<QString> stickerId;
  std::optional<LocationDto> location;
  std::optional<QString> replyToId;
  // An unset value and an empty list are different states and compare unequal.
  std::optional<QList<MentionDto>> mentions;

  bool operator==(const SendMessageDto&) const = default;
  Json toJson() const;
};

struct EditMessageDto {
  QString text;
  std::optional<QList<MentionDto>> mentions;

  bool operator==(const EditMessageDto&) const = default;
  Json toJson() const;
};

struct SetReactionDto {
  QString emoji;
  bool operator==(const SetReactionDto&) const = default;
  Json toJson() const;
};

struct ForwardMessageDto {
  QStringList chatIds;
  QString clientMessageId;
  bool operator==(const ForwardMessageDto&) const = default;
  Json toJson() const;
};

struct MarkReadDto {
  qint64 seq = 0;
  bool operator==(const MarkReadDto&) const = default;
  Json toJson() const;
};

}  // namespace talvio
