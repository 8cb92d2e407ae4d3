#pragma once

#include "core/di/provider.h"
#include "features/media/domain/location_found.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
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
  // Opens the system's location or app settings; whether a page opened.
  virtual bool open(LocationSettings settings) = 0;
};

// The desktop's location service through Qt Positioning (GeoClue on Linux):
// one fix with the best accuracy within 20 seconds.
class PositioningDeviceLocation final : public DeviceLocation {
 public:
  explicit PositioningDeviceLocation(std::chrono::milliseconds limit = std::chrono::seconds(20));
  QCoro::Task<LocationFix> current() override;
  bool open(LocationSettings settings) override;

 private:
  std::chrono::milliseconds limit_;
};

// The accuracy of a fix: only a number above 0.
std::optional<double> usableAccuracy(double metres);
// A coordinate with exactly 4 decimals ("12.3456").
QString formatCoordinate(double value);

extern const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider;

}  // namespace talvio
