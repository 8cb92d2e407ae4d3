#pragma once

#include "core/utils/json/json.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace talvio {

// This device's notification settings. `enabled` never leaves the device;
// `orgHidesPreviews` is set by the backend only.
struct NotificationSettings {
  bool enabled = true;
  bool sound = true;
  bool showPreview = false;
  bool showSender = true;
  bool orgHidesPreviews = false;

  bool operator==(const NotificationSettings&) const = default;
  QString toString() const;
  Json toJson() const;
  // The first four keys must be booleans; "orgHidesPreviews" may be missing or
  // null. Raises JsonFieldError otherwise.
  static NotificationSettings fromJson(const Json& json);
};

// The backend's per-device settings; every field optional.
struct DeviceNotificationSettingsDto {
  std::optional<bool> preview;
  std::optional<bool> senderName;
  std::optional<bool> sound;
  std::optional<bool> orgHidesPreviews;

  bool operator==(const DeviceNotificationSettingsDto&) const = default;
  QString toString() const;
  // Only the three the device may change, each only when set.
  Json toJson() const;
  // Each key a boolean, null or missing; raises JsonFieldError otherwise (and
  // "expected a JSON object" for anything but an object).
  static DeviceNotificationSettingsDto fromJson(const Json& json);

  // `current` with each value the backend gave laid over it; `enabled` stays.
  NotificationSettings applyTo(const NotificationSettings& current) const;
};

enum class NotificationPermission { notRequested, granted, denied, blocked, unknown };
QString toString(NotificationPermission permission);

// The desktop-wide quiet time of the tray menu.
enum class NotificationMuteChoice { oneHour, eightHours, twoDays, forever };

struct NotificationMute {
  QDateTime until;
  // None for a timed mute restored from storage.
  std::optional<NotificationMuteChoice> choice;
  bool operator==(const NotificationMute& other) const {
    return until.toMSecsSinceEpoch() == other.until.toMSecsSinceEpoch() && choice == other.choice;
  }
  bool isForever() const;
};

// The duration of a choice; none for "until I turn it back on".
std::optional<qint64> muteSeconds(NotificationMuteChoice choice);

}  // namespace talvio
