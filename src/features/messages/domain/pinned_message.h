#pragma once

#include "core/utils/json/json.h"
#include "features/messages/domain/message.h"
#include "features/people/domain/person_ref.h"

#include <QDateTime>
#include <QList>

namespace talvio {

// A chat's pinned message as the local store keeps it.
struct PinnedMessage {
  Message message;
  // Who pinned it.
  PersonRef pinnedBy;
  QDateTime pinnedAt;

  bool operator==(const PinnedMessage&) const = default;
  QString toString() const;

  // {"message", "pinnedBy", "pinnedAt"}.
  Json toJson() const;
  // All three keys required. Raises JsonFieldError.
  static PinnedMessage fromJson(const Json& json);

  // A chat's pins as one JSON array, in the order of its pin list: the
  // payload of a cached pins row.
  static Json listToJson(const QList<PinnedMessage>& pins);
  // Raises JsonFieldError when the value is not an array or a pin is unreadable.
  static QList<PinnedMessage> listFromJson(const Json& json);
};

}  // namespace talvio
