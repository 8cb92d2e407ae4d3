#pragma once

#include "core/di/provider.h"
#include "features/media/domain/location_found.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace talvio {

struct LocationServicesOff {
  bool operator==(const LocationServicesOff&) const = default;
};
struct LocationDenied {
  bool operator==(const LocationDenied&) const = default;
};
struct LocationDeniedForever {
  bool operator==(const LocationDeniedForever&) const = default;
};
struct LocationUnavailable {
  bool operator==(const LocationUnavailable&) const = default;
};
// Where the device is, or why it cannot say.
using LocationFix =
    std::variant<LocationFound, LocationServicesOff, LocationDenied, LocationDeniedForever, LocationUnavailable>;

enum class LocationSettings { location, app };

// The device's position service.
class DeviceLocation {
 public:
  virtual ~DeviceLocation() = default;
  // Never fails: a missing service, a refusal or no fix in time are answers.
  virtual QCoro::Task<LocationFix> current() = 0;
  // Whether this desktop has a settings page to open for `settings`.
  virtual bool canOpen(LocationSettings settings) const = 0;
  // Opens the system's location or app settings; whether a page opened.
  virtual bool open(LocationSettings settings) = 0;
};

// The desktop's location service, GeoClue, asked over the system bus from a
// worker thread: one fix with the best accuracy within the limit. Its answers
// map as follows: location switched off for the user is "services off", the
// app refused by the system's configuration is "denied for good", refused by
// the user's agent is "denied" (the next request asks again), no service is
// "no fix".
class GeoClueDeviceLocation final : public DeviceLocation {
 public:
  struct Options {
    // The bus GeoClue is on (the system bus when empty), and its name there.
    std::function<QDBusConnection()> bus;
    QString service = QStringLiteral("org.freedesktop.GeoClue2");
    std::chrono::milliseconds limit = std::chrono::seconds(20);
    // How often the client's location is looked at while waiting.
    std::chrono::milliseconds poll = std::chrono::milliseconds(250);
    // The desktop's location settings page: a program and its arguments;
    // empty when the desktop has none.
    QStringList settingsCommand;
  };
  // The system bus, GNOME's location settings when they are installed.
  GeoClueDeviceLocation();
  explicit GeoClueDeviceLocation(Options options);

  QCoro::Task<LocationFix> current() override;
  bool canOpen(LocationSettings settings) const override;
  bool open(LocationSettings settings) override;

 private:
  Options options_;
};

// The accuracy of a fix: only a number above 0.
std::optional<double> usableAccuracy(double metres);
// A coordinate with exactly 4 decimals ("12.3456").
QString formatCoordinate(double value);

extern const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider;

}  // namespace talvio
