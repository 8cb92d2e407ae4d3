#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace talvio {

// One entry of the blocked list. Read strictly: a value of the wrong type
// makes the whole answer unreadable.
struct BlockedUserDto {
  QString id;
  // UTC.
  QDateTime blockedAt;
  QString firstName;
  std::optional<QString> lastName;
  std::optional<QString> username;
  std::optional<QString> avatarThumbUrl;

  bool operator==(const BlockedUserDto&) const = default;
  // "BlockedUserDto(u1)": the id alone.
  QString toString() const { return QStringLiteral("BlockedUserDto(%1)").arg(id); }

  static BlockedUserDto fromJson(const Json& json);
  Json toJson() const;
};

// A bare list or an object whose "data" is one; every item an object.
QList<BlockedUserDto> readBlockedList(const Json& answer);

}  // namespace talvio
