#pragma once

#include "core/network/device_describer.h"
#include "core/network/shared_load.h"

#include <QCoroTask>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace talvio {

class SecureStore;

// How this installation introduces itself to the backend.
struct DeviceIdentity {
  // A version 4 UUID in lower-case hexadecimal, 8-4-4-4-12.
  QString deviceId;
  QString deviceName;
  // "android", "ios", "macos", "windows" or "linux".
  QString platformKey;
  // Operating system and version ("Windows 11"); empty when unknown.
  QString systemName;

  // "Windows" for "windows" and so on; any other key as it is.
  QString platformLabel() const;
  // The system name, or the platform label when that is empty.
  QString systemLabel() const;
  // "DeviceIdentity(Windows PC, Windows 11)": never the id.
  QString toString() const;
  bool operator==(const DeviceIdentity&) const = default;
};

// The default name of a device of this platform ("Windows PC"; "Device" for an unknown key).
QString deviceKindName(const QString& platformKey);

// Loads the device identity once: the id from the secure store (made and
// stored on first use), the names from the describer.
class DeviceIdentityStore {
 public:
  using RandomSource = std::function<std::array<std::uint8_t, 16>()>;

  DeviceIdentityStore(std::shared_ptr<SecureStore> store, std::shared_ptr<PluginDeviceDescriber> describer,
                      RandomSource random, QString platformKey);

  // The first call starts the load; later calls share it. Never fails.
  QCoro::Task<DeviceIdentity> read();

 private:
  QCoro::Task<DeviceIdentity> load();
  QCoro::Task<QString> loadDeviceId();

  std::shared_ptr<SecureStore> store_;
  std::shared_ptr<PluginDeviceDescriber> describer_;
  RandomSource random_;
  QString platformKey_;
  SharedLoad<DeviceIdentity> identity_;
};

}  // namespace talvio
