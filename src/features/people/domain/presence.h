#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvio {

// Whether a user is online, or when they were last seen. Producers leave
// `lastSeenAt` absent while `isOnline` is true. Never stored.
struct Presence {
  QString userId;
  bool isOnline = false;
  // UTC.
  std::optional<QDateTime> lastSeenAt;

  bool operator==(const Presence&) const = default;
  // "Presence(userId: u1, isOnline: false, lastSeenAt: 2024-05-01T10:00:00.000Z)"
  QString toString() const;
  // {"userId", "isOnline", "lastSeenAt" (only when known)}.
  Json toJson() const;
};

}  // namespace talvio
