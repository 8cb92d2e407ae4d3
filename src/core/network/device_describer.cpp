/*
 * Gathers raw facts about the machine and turns them into a device name and a system name to show.
 * The instance describe() calls the facts source and hands the result, with the platform key, to
 * the static overload, which picks the rules for that key. Those rules depend on their arguments
 * alone, so any platform's facts can be described on any build.
 */
#include "core/network/device_describer.h"

#include <QSysInfo>

namespace talvio {

namespace {

constexpr qsizetype kMaxNameLength = 64;

// Longer names are cut to 64 characters, without the white space left at the cut.
QString capped(QString name) {
  if (name.size() <= kMaxNameLength) return name;
  name.truncate(kMaxNameLength);
  while (!name.isEmpty() && name.back().isSpace()) name.chop(1);
  return name;
}

// Changes the first character only: "samsung" becomes "Samsung".
QString withCapital(QString text) {
  if (!text.isEmpty()) text[0] = text[0].toUpper();
  return text;
}

DeviceDescription android(const DeviceFacts& facts) {
  const QString manufacturer = withCapital(facts.androidManufacturer.trimmed());
  const QString model = facts.androidModel.trimmed();
  // Avoids naming the maker twice: "samsung" with "SM-G991B" gives "Samsung SM-G991B", while
  // "motorola" with "motorola edge 40" keeps the model as it is.
  const bool prefix = !manufacturer.isEmpty() && !model.toLower().startsWith(manufacturer.toLower());
  const QString release = facts.androidRelease.trimmed();
  return {capped(prefix ? manufacturer + QLatin1Char(' ') + model : model),
          release.isEmpty() ? QString() : QStringLiteral("Android ") + release};
}

DeviceDescription ios(const DeviceFacts& facts) {
  QString name = facts.iosModelName.trimmed();
  // The model name is preferred and the plain model is the fallback; if both are blank the name
  // stays empty.
  if (name.isEmpty()) name = facts.iosModel.trimmed();
  QString system = facts.iosSystemName.trimmed();
  if (system.isEmpty()) system = QStringLiteral("iOS");
  const QString version = facts.iosSystemVersion.trimmed();
  if (!version.isEmpty()) system += QLatin1Char(' ') + version;
  return {capped(name), system};
}

DeviceDescription macos(const DeviceFacts& facts) {
  QString name = facts.macosModelName.trimmed();
  if (name.isEmpty()) name = QStringLiteral("Mac");
  QString version = QStringLiteral("%1.%2").arg(facts.macosMajor).arg(facts.macosMinor);
  // A patch of zero is left out: 14, 2, 0 reads "macOS 14.2", and 14, 2, 1 reads "macOS 14.2.1".
  if (facts.macosPatch >= 1) version += QStringLiteral(".%1").arg(facts.macosPatch);
  return {capped(name), QStringLiteral("macOS ") + version};
}

}  // namespace

DeviceFacts systemDeviceFacts() {
  DeviceFacts facts;
#ifdef Q_OS_WIN
  // "10.0.22631": the third part is the build number.
  facts.windowsBuildNumber = QSysInfo::kernelVersion().section(QLatin1Char('.'), 2, 2).toInt();
#else
  facts.linuxPrettyName = QSysInfo::prettyProductName();
#endif
  return facts;
}

QString currentPlatformKey() {
#ifdef Q_OS_WIN
  return QStringLiteral("windows");
#else
  return QStringLiteral("linux");
#endif
}

PluginDeviceDescriber::PluginDeviceDescriber(QString platformKey, FactsSource facts)
    : platformKey_(std::move(platformKey)), facts_(std::move(facts)) {}

QCoro::Task<std::optional<DeviceDescription>> PluginDeviceDescriber::describe() {
  co_return describe(platformKey_, facts_());
}

std::optional<DeviceDescription> PluginDeviceDescriber::describe(const QString& platformKey, const DeviceFacts& facts) {
  // Windows 11 still reports kernel version 10.0, so the build number tells them apart: 22631 is
  // at least 22000 and gives "Windows 11". An unreadable build number arrives as 0 and gives
  // "Windows 10".
  if (platformKey == QLatin1String("windows")) {
    // The computer's own name stays private.
    return DeviceDescription{QStringLiteral("Windows PC"), facts.windowsBuildNumber < 22000
                                                               ? QStringLiteral("Windows 10")
                                                               : QStringLiteral("Windows 11")};
  }
  if (platformKey == QLatin1String("linux")) {
    // A blank distribution name is passed on as an empty system name.
    return DeviceDescription{QStringLiteral("Linux PC"), facts.linuxPrettyName.trimmed()};
  }
  if (platformKey == QLatin1String("android")) return android(facts);
  if (platformKey == QLatin1String("ios")) return ios(facts);
  if (platformKey == QLatin1String("macos")) return macos(facts);
  return std::nullopt;
}

}  // namespace talvio
