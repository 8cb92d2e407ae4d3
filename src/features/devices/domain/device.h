#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace talvio {

enum class DeviceKind { phone, tablet, desktop };
enum class DeviceStatus { active, awaitingApproval };

// One sign-in of the user's account.
struct Device {
  QString id;
  QString name;
  DeviceKind kind = DeviceKind::desktop;
  // May be empty.
  QString os;
  QDateTime lastActiveAt;
  QDateTime signedInAt;
  bool isCurrent = false;
  DeviceStatus status = DeviceStatus::active;

  nlohmann::json toJson() const;
  QString toString() const;
  bool operator==(const Device&) const = default;
};

// This device first, then the most recently active; equal keys by id.
void sortDevices(QList<Device>& devices);

// A new device's request for approval; the backend of this build has none.
struct DeviceApprovalRequest {
  bool operator==(const DeviceApprovalRequest&) const = default;
};

}  // namespace talvio
