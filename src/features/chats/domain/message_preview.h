#pragma once

#include "core/utils/json/json.h"
#include "features/messages/domain/message_content.h"
#include "features/messages/domain/message_status.h"
#include "features/people/domain/person_ref.h"

#include <QDateTime>

namespace talvio {

// A chat's newest message, reduced to what a list row shows.
struct MessagePreview {
  // Empty id and name when the backend did not say.
  PersonRef sender;
  QDateTime sentAt;
  MessageStatus status = MessageStatus::sent;
  MessageContent content = TextContent{};

  // Instants are equal only when held the same way (UTC or local).
  bool operator==(const MessagePreview& other) const;
  QString toString() const;

  // {"sender", "sentAt", "status", "content"}.
  Json toJson() const;
  static MessagePreview fromJson(const Json& json);
};

}  // namespace talvio
