#pragma once

#include "features/devices/domain/device.h"

#include <QDateTime>
#include <QString>
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>

namespace talvio {

class DeviceFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One entry of the backend's device list.
struct DeviceResponseDto {
  QString id;
  std::optional<QString> deviceId;
  std::optional<QString> deviceName;
  std::optional<QString> platform;
  std::optional<QString> userAgent;
  std::optional<QDateTime> lastActiveAt;
  std::optional<QDateTime> createdAt;
  std::optional<QDateTime> expiresAt;
  bool isCurrent = false;

  // DeviceFormatError for a missing "id", a value of the wrong type or a date that does not parse.
  static DeviceResponseDto fromJson(const nlohmann::json& json);
  // For logs: null values left out.
  nlohmann::json toJson() const;
  // The device as shown, with `nowUtc` standing in for missing times.
  Device toDevice(const QDateTime& nowUtc) const;
};

}  // namespace talvio
