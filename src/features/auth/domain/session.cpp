/*
 * Turns a Session into JSON and back, and gives it copies with one field changed, a printable
 * form, a hash and equality. Reading goes through the strict authjson readers, so the first
 * unreadable field throws and no half-filled Session is returned. Times are written in UTC, and
 * equality and hash both work on the instant, not on its zone.
 */
#include "features/auth/domain/session.h"

#include "features/auth/domain/auth_json.h"

#include <QHash>

namespace talvio {

namespace {
constexpr const char* kSessionRecord = "Session";
}

Session Session::fromJson(const nlohmann::json& json) {
  using namespace authjson;
  requireObject(json, kSessionRecord);
  Session session;
  session.userId = requiredString(json, kSessionRecord, "userId");
  session.deviceId = requiredString(json, kSessionRecord, "deviceId");
  session.accessToken = requiredString(json, kSessionRecord, "accessToken");
  // An empty text passes, but a missing or null key throws, so toJson() has to write this key even
  // when the token is empty.
  session.refreshToken = requiredString(json, kSessionRecord, "refreshToken");
  session.expiresAt = requiredTime(json, kSessionRecord, "expiresAt");
  return session;
}

nlohmann::ordered_json Session::toJson() const {
  using authjson::utf8;
  nlohmann::ordered_json json;
  json["userId"] = utf8(userId);
  json["deviceId"] = utf8(deviceId);
  json["accessToken"] = utf8(accessToken);
  json["refreshToken"] = utf8(refreshToken);
  json["expiresAt"] = authjson::isoUtc(expiresAt);
  return json;
}

Session Session::withAccessToken(QString token) const {
  Session copy = *this;
  copy.accessToken = std::move(token);
  return copy;
}

Session Session::withExpiresAt(QDateTime time) const {
  Session copy = *this;
  copy.expiresAt = time.toUTC();
  return copy;
}

QString Session::toString() const {
  return QStringLiteral("Session(userId: ") + userId + QStringLiteral(", deviceId: ") + deviceId +
         QStringLiteral(", expiresAt: ") + QString::fromStdString(authjson::isoUtc(expiresAt)) +
         QStringLiteral(", tokens: <redacted>)");
}

std::size_t Session::hash() const {
  // Hashing the milliseconds gives 12:00 at +02:00 and 10:00 UTC the same hash, as operator==
  // treats them as equal.
  return qHashMulti(0, userId, deviceId, accessToken, refreshToken, expiresAt.toMSecsSinceEpoch());
}

bool Session::operator==(const Session& other) const {
  return userId == other.userId && deviceId == other.deviceId && accessToken == other.accessToken &&
         refreshToken == other.refreshToken && expiresAt.toUTC() == other.expiresAt.toUTC();
}

}  // namespace talvio
