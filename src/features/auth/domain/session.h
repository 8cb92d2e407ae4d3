#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace talvio {

// The signed-in session as the secure store keeps it. `refreshToken` is always
// empty; `expiresAt` is kept current but never compared with the clock.
struct Session {
  QString userId;
  // The id of the backend's session record.
  QString deviceId;
  QString accessToken;
  QString refreshToken;
  QDateTime expiresAt;

  // The five keys in order, all texts; throws AuthFormatError on anything else.
  static Session fromJson(const nlohmann::json& json);
  nlohmann::ordered_json toJson() const;

  Session withAccessToken(QString token) const;
  Session withExpiresAt(QDateTime time) const;

  // "Session(userId: u, deviceId: d, expiresAt: <iso>, tokens: <redacted>)"
  QString toString() const;
  std::size_t hash() const;
  bool operator==(const Session& other) const;
};

// A session granted to a user who must change the password first: held in memory
// only, with the password typed at sign-in.
struct HeldPasswordChange {
  Session session;
  QString password;

  QString toString() const { return QStringLiteral("HeldPasswordChange(<redacted>)"); }
  bool operator==(const HeldPasswordChange&) const = default;
};

}  // namespace talvio

template <>
struct std::hash<talvio::Session> {
  std::size_t operator()(const talvio::Session& s) const noexcept { return s.hash(); }
};
