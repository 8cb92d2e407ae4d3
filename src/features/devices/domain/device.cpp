/*
 * Gives Device its JSON and text forms and defines the order in which devices are listed.
 */
#include "features/devices/domain/device.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace talvio {

namespace {
// The switch has no default, so compilers can warn when an enumerator is added. The return after
// it covers values outside the enum.
const char* kindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::phone:
      return "phone";
    case DeviceKind::tablet:
      return "tablet";
    case DeviceKind::desktop:
      return "desktop";
  }
  return "desktop";
}
}  // namespace

nlohmann::json Device::toJson() const {
  return {{"id", id.toStdString()},
          {"name", name.toStdString()},
          {"kind", kindName(kind)},
          {"os", os.toStdString()},
          {"lastActiveAt", lastActiveAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
          {"signedInAt", signedInAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
          {"isCurrent", isCurrent},
          {"status", status == DeviceStatus::active ? "active" : "awaiting_approval"}};
}

QString Device::toString() const {
  return QStringLiteral("Device(%1, %2)").arg(id, QString::fromLatin1(kindName(kind)));
}

// std::sort is not stable; the final comparison by id makes the order independent of the input
// order. With the current device at 09:00 and "b" and "a" both at 12:00, the result is current, a,
// b.
void sortDevices(QList<Device>& devices) {
  std::sort(devices.begin(), devices.end(), [](const Device& a, const Device& b) {
    if (a.isCurrent != b.isCurrent) return a.isCurrent;
    if (a.lastActiveAt != b.lastActiveAt) return a.lastActiveAt > b.lastActiveAt;
    return a.id < b.id;
  });
}

}  // namespace talvio
