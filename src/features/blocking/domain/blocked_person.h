#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>

namespace talvio {

// Somebody the signed-in user blocks.
struct BlockedPerson {
  QString userId;
  // May be empty.
  QString name;
  // UTC.
  QDateTime blockedAt;
  // Never blank when present.
  std::optional<QString> jobTitle;
  std::optional<QString> avatarUrl;

  bool operator==(const BlockedPerson&) const = default;
  // "BlockedPerson(u1)": the id alone.
  QString toString() const { return QStringLiteral("BlockedPerson(%1)").arg(userId); }
};

}  // namespace talvio

template <>
struct std::hash<talvio::BlockedPerson> {
  std::size_t operator()(const talvio::BlockedPerson& person) const noexcept;
};
