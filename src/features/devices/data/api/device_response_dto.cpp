/*
 * Converts one JSON entry of the backend's device list into a Device in two steps. fromJson checks
 * types strictly and keeps absent values absent; toDevice then fills the gaps by deriving
 * platform, name, kind, system label and times from whatever was sent. A thrown DeviceFormatError
 * rejects the entire entry, which parseDevices answers by skipping it.
 */
#include "features/devices/data/api/device_response_dto.h"

#include "core/utils/json/iso_time.h"
#include "core/network/device_identity.h"
#include "core/network/loose_json.h"

#include <QRegularExpression>
#include <nlohmann/json.hpp>

namespace talvio {

namespace {

// A missing key and an explicit null both give nullopt; a number, boolean, array or object throws.
std::optional<QString> optionalText(const nlohmann::json& json, const char* key) {
  const auto it = json.find(key);
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw DeviceFormatError(std::string("device: not a text: ") + key);
  return QString::fromStdString(it->get<std::string>());
}

std::optional<QDateTime> optionalTime(const nlohmann::json& json, const char* key) {
  const auto text = optionalText(json, key);
  if (!text) return std::nullopt;
  const auto time = parseIsoInstant(text->trimmed());
  if (!time) throw DeviceFormatError(std::string("device: not a date-time: ") + key);
  return time->toUTC();
}

// The order of the tests matters. Android agents usually also contain "Linux", and iPhone agents
// contain "like Mac OS X", so the mobile names must be tried before "mac" and "linux". An agent
// without a match gives an empty key.
QString platformFromAgent(const QString& agent) {
  const QString lower = agent.toLower();
  if (lower.contains(QLatin1String("android"))) return QStringLiteral("android");
  if (lower.contains(QLatin1String("iphone")) || lower.contains(QLatin1String("ipad")) ||
      lower.contains(QLatin1String("ios"))) {
    return QStringLiteral("ios");
  }
  if (lower.contains(QLatin1String("mac"))) return QStringLiteral("macos");
  if (lower.contains(QLatin1String("windows"))) return QStringLiteral("windows");
  if (lower.contains(QLatin1String("linux"))) return QStringLiteral("linux");
  return {};
}

}  // namespace

// Only "id" is required, and an empty string passes as one.
DeviceResponseDto DeviceResponseDto::fromJson(const nlohmann::json& json) {
  if (!json.is_object()) throw DeviceFormatError("expected a JSON object");
  DeviceResponseDto dto;
  const auto id = optionalText(json, "id");
  if (!id) throw DeviceFormatError("device: no id");
  dto.id = *id;
  dto.deviceId = optionalText(json, "deviceId");
  dto.deviceName = optionalText(json, "deviceName");
  dto.platform = optionalText(json, "platform");
  dto.userAgent = optionalText(json, "userAgent");
  dto.lastActiveAt = optionalTime(json, "lastActiveAt");
  dto.createdAt = optionalTime(json, "createdAt");
  dto.expiresAt = optionalTime(json, "expiresAt");
  // Absent or null keeps the default false, so such an entry is treated as another device.
  if (const auto it = json.find("isCurrent"); it != json.end() && !it->is_null()) {
    if (!it->is_boolean()) throw DeviceFormatError("device: isCurrent is not a boolean");
    dto.isCurrent = it->get<bool>();
  }
  return dto;
}

nlohmann::json DeviceResponseDto::toJson() const {
  nlohmann::json json = {{"id", id.toStdString()}};
  const auto text = [&](const char* key, const std::optional<QString>& value) {
    if (value) json[key] = value->toStdString();
  };
  const auto time = [&](const char* key, const std::optional<QDateTime>& value) {
    if (value) json[key] = value->toString(Qt::ISODateWithMs).toStdString();
  };
  text("deviceId", deviceId);
  text("deviceName", deviceName);
  text("platform", platform);
  text("userAgent", userAgent);
  time("lastActiveAt", lastActiveAt);
  time("createdAt", createdAt);
  time("expiresAt", expiresAt);
  json["isCurrent"] = isCurrent;
  return json;
}

// Example: no platform, no name and the agent "Talvio/2.1 (macOS 14)" give the platform key
// "macos", the name from deviceKindName, the kind desktop and the os "macOS 14".
Device DeviceResponseDto::toDevice(const QDateTime& nowUtc) const {
  static const QRegularExpression ownAgent(QStringLiteral("^Talvio/\\S+ \\((.+)\\)$"));
  const QString agent = userAgent.value_or(QString());
  QString platformKey = platform.value_or(QString()).trimmed().toLower();
  if (platformKey.isEmpty()) platformKey = platformFromAgent(agent);
  const QString reportedName = deviceName.value_or(QString()).trimmed();

  Device device;
  device.id = id;
  device.name = reportedName.isEmpty() ? deviceKindName(platformKey) : reportedName;
  // The tablet test comes first because the platform key alone cannot tell a tablet from a phone:
  // "ios" with "iPad" in the name or agent becomes a tablet. Platforms other than android and ios,
  // the empty key included, end up as desktop.
  const QString kindText = (reportedName + QLatin1Char(' ') + agent).toLower();
  if (kindText.contains(QLatin1String("ipad")) || kindText.contains(QLatin1String("tablet"))) {
    device.kind = DeviceKind::tablet;
  } else if (platformKey == QLatin1String("android") || platformKey == QLatin1String("ios")) {
    device.kind = DeviceKind::phone;
  } else {
    device.kind = DeviceKind::desktop;
  }
  // The greedy group runs to the last parenthesis, so "Talvio/1.0 (Pixel (8))" yields "Pixel (8)".
  // Other agents fall back to the platform's label.
  const auto match = ownAgent.match(agent.trimmed());
  const QString label = match.hasMatch() ? match.captured(1).trimmed() : QString();
  device.os = label.isEmpty() ? DeviceIdentity{QString(), QString(), platformKey, QString()}.platformLabel() : label;
  // Each time borrows from the other before using `nowUtc`: with only createdAt at 10:00, both
  // become 10:00. With neither, the device appears active right now.
  device.lastActiveAt = lastActiveAt.value_or(createdAt.value_or(nowUtc)).toUTC();
  device.signedInAt = createdAt.value_or(lastActiveAt.value_or(nowUtc)).toUTC();
  device.isCurrent = isCurrent;
  // The DTO carries no status, so each listed device counts as active.
  device.status = DeviceStatus::active;
  return device;
}

}  // namespace talvio
