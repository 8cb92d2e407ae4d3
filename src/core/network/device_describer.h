#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace talvio {

// The device name and system name that a describer reports.
struct DeviceDescription {
  QString name{};
  QString systemName{};
  bool operator==(const DeviceDescription&) const = default;
};

// What the operating system's device information offers, per platform. Only
// the fields of the running platform are filled.
struct DeviceFacts {
  int windowsBuildNumber = 0;
  QString androidManufacturer{};
  QString androidModel{};
  QString androidRelease{};
  QString iosModelName{};
  QString iosModel{};
  QString iosSystemName{};
  QString iosSystemVersion{};
  QString macosModelName{};
  int macosMajor = 0;
  int macosMinor = 0;
  int macosPatch = 0;
  // The distribution's own name and version ("Debian GNU/Linux 12 (bookworm)").
  QString linuxPrettyName{};
};

// The facts of the machine this runs on.
DeviceFacts systemDeviceFacts();

// The platform key of this build: "windows" on Windows, "linux" here.
QString currentPlatformKey();

// Names the device from the operating system's device information.
class PluginDeviceDescriber {
 public:
  using FactsSource = std::function<DeviceFacts()>;

  explicit PluginDeviceDescriber(QString platformKey, FactsSource facts = systemDeviceFacts);
  virtual ~PluginDeviceDescriber() = default;

  // Nothing for a platform key without a describer.
  virtual QCoro::Task<std::optional<DeviceDescription>> describe();

  // The rules per platform, over the facts.
  static std::optional<DeviceDescription> describe(const QString& platformKey, const DeviceFacts& facts);

 private:
  QString platformKey_;
  FactsSource facts_;
};

}  // namespace talvio
