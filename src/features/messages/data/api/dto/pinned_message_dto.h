#pragma once

#include "core/utils/json/json.h"
#include "features/messages/data/api/dto/message_response_dto.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// One pin of the pins answer; read only through tryParse.
struct PinnedMessageDto {
  MessageResponseDto message;
  std::optional<QDateTime> pinnedAt;
  std::optional<QString> pinnedById;
  std::optional<QString> pinnedByName;

  bool operator==(const PinnedMessageDto&) const = default;

  // The pin of one item, nested ({"message": …}) or flat (the message fields
  // beside the pin fields); none when it is not an object or its message
  // cannot be read (with the warning of tryParseDto).
  static std::optional<PinnedMessageDto> tryParse(const Json& item);
};

// The readable pins of a JSON list, in order; empty for any other value.
QList<PinnedMessageDto> parsePinList(const Json& value);
// The pins answer: a list, or an object with a "data" or "pins" list. Raises
// JsonFormatError "expected a list of pins" or, when a non-empty list gave
// nothing, "no pin could be read".
QList<PinnedMessageDto> readPinPage(const Json& answer);
// The thread pages and the changes feed: parseDtoPage of MessageResponseDto.
QList<MessageResponseDto> readMessagePage(const Json& answer);

}  // namespace talvio
