#pragma once

#include "core/utils/json/json.h"
#include "core/utils/json/json_value.h"
#include "core/utils/json/lenient_json.h"
#include "features/messages/data/api/dto/media_response_dto.h"
#include "features/messages/data/api/dto/message_wire_enums.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

namespace talvio {

// Every record here reads with a static fromJson that raises JsonFieldError
// (naming the record type and key) on a strict field, and writes with toJson.

struct MessageSenderDto {
  static constexpr const char* kTypeName = "MessageSenderDto";
  QString id;
  QString name;
  std::optional<QString> username;
  std::optional<QString> avatar;

  bool operator==(const MessageSenderDto&) const = default;
  static MessageSenderDto fromJson(const Json& json);
  Json toJson() const;
};

struct MessageReplyDto {
  static constexpr const char* kTypeName = "MessageReplyDto";
  QString id;
  std::optional<qint64> seq;
  MessageTypeDto type = MessageTypeDto::unknown;
  std::optional<QString> textSnippet;
  std::optional<QString> senderName;
  bool deleted = false;

  bool operator==(const MessageReplyDto&) const = default;
  static MessageReplyDto fromJson(const Json& json);
  Json toJson() const;
};

struct MessageStickerDto {
  static constexpr const char* kTypeName = "MessageStickerDto";
  QString id;
  QString setId;
  std::optional<QString> emoji;
  std::optional<qint64> width;
  std::optional<qint64> height;
  // Signed image URL, valid until `expiresAt`.
  std::optional<QString> url;
  std::optional<QDateTime> expiresAt;

  bool operator==(const MessageStickerDto&) const = default;
  static MessageStickerDto fromJson(const Json& json);
  Json toJson() const;
};

struct LocationDto {
  static constexpr const char* kTypeName = "LocationDto";
  double latitude = 0;
  double longitude = 0;
  std::optional<double> accuracyMeters;

  bool operator==(const LocationDto&) const = default;
  static LocationDto fromJson(const Json& json);
  Json toJson() const;
};

struct ForwardedFromDto {
  static constexpr const char* kTypeName = "ForwardedFromDto";
  QString id;
  QString name;

  bool operator==(const ForwardedFromDto&) const = default;
  static ForwardedFromDto fromJson(const Json& json);
  Json toJson() const;
};

struct ReactionSummaryDto {
  static constexpr const char* kTypeName = "ReactionSummaryDto";
  QString emoji;
  qint64 count = 0;
  bool reactedByMe = false;

  bool operator==(const ReactionSummaryDto&) const = default;
  static ReactionSummaryDto fromJson(const Json& json);
  Json toJson() const;
};

struct MentionDto {
  static constexpr const char* kTypeName = "MentionDto";
  QString userId;
  qint64 offset = 0;
  qint64 length = 0;

  bool operator==(const MentionDto&) const = default;
  static MentionDto fromJson(const Json& json);
  Json toJson() const;
};

// One message as the messages API returns it and the realtime events
// "message.new" and "message.updated" carry it. Its own scalars are strict;
// nested records, lists, times, enumerations and the system event are lenient.
struct MessageResponseDto {
  static constexpr const char* kTypeName = "MessageResponseDto";
  QString id;
  std::optional<QString> chatId;
  std::optional<qint64> seq;
  MessageTypeDto type = MessageTypeDto::unknown;
  // Text or caption.
  std::optional<QString> text;
  std::optional<MessageSenderDto> sender;
  std::optional<MessageReplyDto> replyTo;
  QList<MediaResponseDto> media;
  std::optional<MessageStickerDto> sticker;
  QList<ReactionSummaryDto> reactions;
  QList<MentionDto> mentions;
  std::optional<LocationDto> location;
  bool forwarded = false;
  std::optional<ForwardedFromDto> forwardedFrom;
  // An object, kept as it came.
  std::optional<JsonValue> systemEvent;
  std::optional<QDateTime> editedAt;
  std::optional<QDateTime> deletedAt;
  bool deleted = false;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> updatedAt;
  std::optional<MessageStatusDto> status;
  std::optional<bool> played;

  bool operator==(const MessageResponseDto&) const = default;
  // "MessageResponseDto(id: m1, chatId: c1, seq: 4, type: MessageTypeDto.text)":
  // never the text or any name.
  QString toString() const;
  std::size_t hash() const;

  static MessageResponseDto fromJson(const Json& json);
  Json toJson() const;
};

// The lenient slots of a message.
using MessageSenderDtoConverter = LenientObjectConverter<MessageSenderDto>;
using MessageReplyDtoConverter = LenientObjectConverter<MessageReplyDto>;
using MessageStickerDtoConverter = LenientObjectConverter<MessageStickerDto>;
using LocationDtoConverter = LenientObjectConverter<LocationDto>;
using ForwardedFromDtoConverter = LenientObjectConverter<ForwardedFromDto>;
using MediaResponseDtoConverter = LenientObjectConverter<MediaResponseDto>;
using MediaResponseDtoListConverter = LenientListConverter<MediaResponseDto>;
using ReactionSummaryDtoListConverter = LenientListConverter<ReactionSummaryDto>;
using MentionDtoListConverter = LenientListConverter<MentionDto>;

}  // namespace talvio
