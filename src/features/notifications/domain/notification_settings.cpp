/*
 * Turns notification settings from one form into another: the device's full set, the backend's
 * partial set, JSON and diagnostic text. Both fromJson methods read each key through requiredBool
 * or optionalBool, which throw on a wrong type, so a caller gets a complete object or an
 * exception. Backend values are parsed into the DTO first and then laid over the current settings
 * by applyTo, which leaves alone what the backend did not give. The last functions name a
 * permission and work out how long a mute lasts.
 */
#include "features/notifications/domain/notification_settings.h"

#include "core/utils/json/json_errors.h"
#include "features/chats/domain/chat.h"

namespace talvio {

using namespace Qt::StringLiterals;

namespace {

QString flag(bool value) { return value ? u"true"_s : u"false"_s; }
// Has to stand below the bool overload: without that one in sight, flag(*value) would turn the
// bool back into an optional and call itself without end.
QString flag(const std::optional<bool>& value) { return value ? flag(*value) : u"null"_s; }

bool requiredBool(const Json& json, const char* key) {
  const auto it = json.find(key);
  // Nothing is converted: a missing key, a null, the number 1 and the string "true" all raise the
  // error.
  if (it == json.end() || !it->is_boolean())
    throw JsonFieldError(u"NotificationSettings"_s, QString::fromLatin1(key), u"expected a boolean"_s);
  return it->get<bool>();
}

std::optional<bool> optionalBool(const Json& json, const char* key) {
  const auto it = json.find(key);
  // Missing and null mean the same, "not given", and must stay distinct from an explicit false.
  if (it == json.end() || it->is_null()) return std::nullopt;
  if (!it->is_boolean())
    throw JsonFieldError(u"NotificationSettings"_s, QString::fromLatin1(key), u"expected a boolean"_s);
  return it->get<bool>();
}

}  // namespace

QString NotificationSettings::toString() const {
  return u"NotificationSettings(enabled: "_s + flag(enabled) + u", sound: "_s + flag(sound) + u", showPreview: "_s +
         flag(showPreview) + u", showSender: "_s + flag(showSender) + u", orgHidesPreviews: "_s +
         flag(orgHidesPreviews) + u")"_s;
}

Json NotificationSettings::toJson() const {
  Json json = Json::object();
  json["enabled"] = enabled;
  json["sound"] = sound;
  json["showPreview"] = showPreview;
  json["showSender"] = showSender;
  json["orgHidesPreviews"] = orgHidesPreviews;
  return json;
}

NotificationSettings NotificationSettings::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonFieldError(u"NotificationSettings"_s, QString(), u"expected a JSON object"_s);
  NotificationSettings settings;
  settings.enabled = requiredBool(json, "enabled");
  settings.sound = requiredBool(json, "sound");
  settings.showPreview = requiredBool(json, "showPreview");
  settings.showSender = requiredBool(json, "showSender");
  settings.orgHidesPreviews = optionalBool(json, "orgHidesPreviews").value_or(false);
  return settings;
}

QString DeviceNotificationSettingsDto::toString() const {
  return u"DeviceNotificationSettingsDto(preview: "_s + flag(preview) + u", senderName: "_s + flag(senderName) +
         u", sound: "_s + flag(sound) + u", orgHidesPreviews: "_s + flag(orgHidesPreviews) + u")"_s;
}

Json DeviceNotificationSettingsDto::toJson() const {
  Json json = Json::object();
  // Tests whether a value is set, not what it is: a preview of false is written as false, and only
  // an unset one leaves the key out.
  if (preview) json["preview"] = *preview;
  if (senderName) json["senderName"] = *senderName;
  if (sound) json["sound"] = *sound;
  return json;
}

DeviceNotificationSettingsDto DeviceNotificationSettingsDto::fromJson(const Json& json) {
  if (!json.is_object()) throw JsonFieldError(u"NotificationSettings"_s, QString(), u"expected a JSON object"_s);
  DeviceNotificationSettingsDto dto;
  dto.preview = optionalBool(json, "preview");
  dto.senderName = optionalBool(json, "senderName");
  dto.sound = optionalBool(json, "sound");
  dto.orgHidesPreviews = optionalBool(json, "orgHidesPreviews");
  return dto;
}

NotificationSettings DeviceNotificationSettingsDto::applyTo(const NotificationSettings& current) const {
  // With only preview = false given, showPreview becomes false and the other four fields keep the
  // values of current.
  NotificationSettings next = current;
  if (preview) next.showPreview = *preview;
  if (senderName) next.showSender = *senderName;
  if (sound) next.sound = *sound;
  if (orgHidesPreviews) next.orgHidesPreviews = *orgHidesPreviews;
  return next;
}

QString toString(NotificationPermission permission) {
  // Indexed by the enum's numeric value, so the names must stay in the order of
  // NotificationPermission, and a new enumerator needs its name here.
  static const char* names[] = {"notRequested", "granted", "denied", "blocked", "unknown"};
  return u"NotificationPermission."_s + QString::fromLatin1(names[static_cast<int>(permission)]);
}

// Uses >= rather than ==, so an end later than mutedForever() counts as forever too.
bool NotificationMute::isForever() const { return until >= mutedForever(); }

// Eight hours gives 28800 and two days 172800. An empty result means no end, so callers must not
// read it as zero seconds.
std::optional<qint64> muteSeconds(NotificationMuteChoice choice) {
  switch (choice) {
    case NotificationMuteChoice::oneHour:
      return 3600;
    case NotificationMuteChoice::eightHours:
      return 8 * 3600;
    case NotificationMuteChoice::twoDays:
      return 48 * 3600;
    case NotificationMuteChoice::forever:
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace talvio
