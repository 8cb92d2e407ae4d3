#include "features/auth/domain/session.h"

#include "core/network/loose_json.h"

#include <QHash>

namespace talvio {

namespace {

QString isoUtc(const QDateTime& time) {
  const QDateTime utc = time.toUTC();
  return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<QString> text(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

}  // namespace

nlohmann::ordered_json Session::toJson() const {
  return {{"userId", userId.toStdString()},
          {"deviceId", deviceId.toStdString()},
          {"accessToken", accessToken.toStdString()},
          {"refreshToken", refreshToken.toStdString()},
          {"expiresAt", isoUtc(expiresAt).toStdString()}};
}

std::optional<Session> Session::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) return std::nullopt;
  const auto userId = text(json, "userId");
  const auto deviceId = text(json, "deviceId");
  const auto accessToken = text(json, "accessToken");
  const auto refreshToken = text(json, "refreshToken");
  const auto expiresAt = text(json, "expiresAt");
  if (!userId || !deviceId || !accessToken || !refreshToken || !expiresAt) return std::nullopt;
  const QDateTime expiry = parseIsoDateTime(*expiresAt);
  if (!expiry.isValid()) return std::nullopt;
  return Session{*userId, *deviceId, *accessToken, *refreshToken, expiry};
}

QString Session::toString() const {
  return QStringLiteral("Session(userId: %1, deviceId: %2, expiresAt: %3, tokens: <redacted>)")
      .arg(userId, deviceId, isoUtc(expiresAt));
}

std::size_t Session::hash() const {
  return qHashMulti(0, userId, deviceId, accessToken, refreshToken, expiresAt.toMSecsSinceEpoch());
}

}  // namespace talvio
