/*
 * Asks GeoClue over D-Bus for the computer's position and opens the desktop's location settings.
 * current() moves the work to a worker thread, where geoClueLocate checks the accuracy level,
 * obtains a client, sets its properties, starts it and polls until a location appears or the time
 * limit passes. The client must be configured before Start, and it is stopped and deleted on the
 * way out. D-Bus errors do not travel further: geoClueFailure and geoClueRefusal turn them into
 * LocationFix values.
 */
#include "features/media/application/device_location.h"

#include "core/diagnostics/developer_log.h"

#include <QCoroFuture>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace talvio {

namespace {

const QString kDeviceLocationLog = QStringLiteral("talvio.location");
const QString kGeoClueManagerPath = QStringLiteral("/org/freedesktop/GeoClue2/Manager");
const QString kGeoClueManager = QStringLiteral("org.freedesktop.GeoClue2.Manager");
const QString kGeoClueClient = QStringLiteral("org.freedesktop.GeoClue2.Client");
const QString kGeoClueLocation = QStringLiteral("org.freedesktop.GeoClue2.Location");
const QString kGeoClueProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// GeoClue's accuracy levels: none (location off for the user) and exact.
constexpr uint kGeoClueAccuracyNone = 0;
constexpr uint kGeoClueAccuracyExact = 8;

// One conversation with GeoClue, on the worker thread that asks.
class GeoClueSession {
 public:
  // The deadline is already running when it arrives here, so one limit covers the whole
  // conversation and not each call.
  GeoClueSession(QDBusConnection bus, QString service, QDeadlineTimer deadline)
      : bus_(std::move(bus)), service_(std::move(service)), deadline_(deadline) {}

  QDBusMessage call(const QString& path, const QString& interface, const QString& member,
                    const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(service_, path, interface, member);
    message.setArguments(arguments);
    // A call gets the time left, but at least a second: 8,000 ms left stays 8,000, and 300 becomes
    // 1,000. This lets Stop and DeleteClient go out even after the deadline, so the whole can last
    // somewhat longer than the limit.
    const int left = int(std::max<qint64>(1000, deadline_.remainingTime()));
    return bus_.call(message, QDBus::Block, left);
  }
  QDBusMessage get(const QString& path, const QString& interface, const QString& name) {
    return call(path, kGeoClueProperties, QStringLiteral("Get"), {interface, name});
  }
  QDBusMessage set(const QString& path, const QString& interface, const QString& name, const QVariant& value) {
    // The Set method of D-Bus properties takes a variant, so the value is wrapped; sent bare, the
    // call's signature would not match.
    return call(path, kGeoClueProperties, QStringLiteral("Set"), {interface, name, QVariant::fromValue(QDBusVariant(value))});
  }
  // Unwraps the variant that Get returns. A reply without arguments gives an invalid QVariant,
  // which reads as 0 or as an empty path.
  static QVariant valueOf(const QDBusMessage& reply) {
    return reply.arguments().value(0).value<QDBusVariant>().variant();
  }
  bool timedOut() const { return deadline_.hasExpired(); }

 private:
  QDBusConnection bus_;
  QString service_;
  QDeadlineTimer deadline_;
};

// Anything but a proper reply is a failure, including the error message Qt produces when a call
// times out.
bool geoClueFailed(const QDBusMessage& reply) { return reply.type() != QDBusMessage::ReplyMessage; }

// GeoClue is not on the bus and cannot be started there.
bool geoClueMissing(const QDBusMessage& reply) {
  const QString name = reply.errorName();
  return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
         name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") ||
         name.startsWith(QLatin1String("org.freedesktop.DBus.Error.Spawn."));
}

// Both ways end in LocationUnavailable; the difference is the log. A computer without GeoClue is
// an ordinary case and leaves no warning.
LocationFix geoClueFailure(const QDBusMessage& reply) {
  if (geoClueMissing(reply)) return LocationUnavailable{};
  developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("location failed: ") + reply.errorName());
  return LocationUnavailable{};
}

// What a refused Start means. GeoClue refuses with AccessDenied and says why
// in words: location off for the user, the app refused by the system's
// configuration (no prompt can change that), or refused by the user's agent.
LocationFix geoClueRefusal(const QDBusMessage& reply) {
  if (reply.errorName() != QLatin1String("org.freedesktop.DBus.Error.AccessDenied")) return geoClueFailure(reply);
  // D-Bus gives the same error name for each of these cases, so parts of the message text tell
  // them apart and must match GeoClue's wording.
  const QString why = reply.errorMessage();
  if (why.contains(QLatin1String("disabled for"), Qt::CaseInsensitive)) return LocationServicesOff{};
  if (why.contains(QLatin1String("by configuration"), Qt::CaseInsensitive)) return LocationDeniedForever{};
  if (why.contains(QLatin1String("no agent"), Qt::CaseInsensitive)) {
    developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("location failed: no agent"));
    return LocationUnavailable{};
  }
  // An AccessDenied with any other wording counts as a refusal by the user.
  return LocationDenied{};
}

// Blocks on bus calls and sleeps between polls, so it must run off the UI thread.
LocationFix geoClueLocate(const GeoClueDeviceLocation::Options& options) {
  const QDBusConnection bus = options.bus ? options.bus() : QDBusConnection::systemBus();
  if (!bus.isConnected()) return LocationUnavailable{};
  GeoClueSession geoclue(bus, options.service, QDeadlineTimer(options.limit));

  // Asked before a client exists, so the returns up to here have nothing to release.
  const QDBusMessage level = geoclue.get(kGeoClueManagerPath, kGeoClueManager, QStringLiteral("AvailableAccuracyLevel"));
  if (geoClueFailed(level)) return geoClueFailure(level);
  if (GeoClueSession::valueOf(level).toUInt() == kGeoClueAccuracyNone) return LocationServicesOff{};

  const QDBusMessage made = geoclue.call(kGeoClueManagerPath, kGeoClueManager, QStringLiteral("GetClient"));
  if (geoClueFailed(made)) return geoClueFailure(made);
  const QString client = made.arguments().value(0).value<QDBusObjectPath>().path();
  if (client.isEmpty()) return LocationUnavailable{};
  // From here on, each return must be preceded by release(), or the client stays behind in
  // GeoClue. Its replies are ignored, since the result is already settled by then.
  const auto release = [&geoclue, &client] {
    geoclue.call(client, kGeoClueClient, QStringLiteral("Stop"));
    geoclue.call(kGeoClueManagerPath, kGeoClueManager, QStringLiteral("DeleteClient"),
                 {QVariant::fromValue(QDBusObjectPath(client))});
  };
  // GeoClue identifies the app by DesktopId and needs it before Start. The numbers are unsigned
  // because D-Bus checks types: a plain 0 would travel as a signed integer.
  const std::pair<QString, QVariant> wanted[] = {{QStringLiteral("DesktopId"), QStringLiteral("talvio")},
                                                 {QStringLiteral("RequestedAccuracyLevel"), kGeoClueAccuracyExact},
                                                 {QStringLiteral("DistanceThreshold"), 0u}};
  for (const auto& [name, value] : wanted) {
    const QDBusMessage setting = geoclue.set(client, kGeoClueClient, name, value);
    if (geoClueFailed(setting)) {
      release();
      return geoClueFailure(setting);
    }
  }
  const QDBusMessage started = geoclue.call(client, kGeoClueClient, QStringLiteral("Start"));
  if (geoClueFailed(started)) {
    release();
    return geoClueRefusal(started);
  }
  while (!geoclue.timedOut()) {
    const QDBusMessage where = geoclue.get(client, kGeoClueClient, QStringLiteral("Location"));
    if (geoClueFailed(where)) {
      release();
      return geoClueFailure(where);
    }
    const QString location = GeoClueSession::valueOf(where).value<QDBusObjectPath>().path();
    // Until it has a first position, GeoClue reports the path "/", which means keep polling.
    if (!location.isEmpty() && location != QLatin1String("/")) {
      const QDBusMessage latitude = geoclue.get(location, kGeoClueLocation, QStringLiteral("Latitude"));
      const QDBusMessage longitude = geoclue.get(location, kGeoClueLocation, QStringLiteral("Longitude"));
      const QDBusMessage accuracy = geoclue.get(location, kGeoClueLocation, QStringLiteral("Accuracy"));
      // Comes after the three reads because the location object belongs to the client and may
      // vanish with it, and before the checks so that each return below is covered.
      release();
      if (geoClueFailed(latitude)) return geoClueFailure(latitude);
      if (geoClueFailed(longitude)) return geoClueFailure(longitude);
      const double lat = GeoClueSession::valueOf(latitude).toDouble();
      const double lon = GeoClueSession::valueOf(longitude).toDouble();
      // A place off the globe is no fix.
      if (!std::isfinite(lat) || !std::isfinite(lon) || std::abs(lat) > 90 || std::abs(lon) > 180) {
        developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("location failed: out_of_range"));
        return LocationUnavailable{};
      }
      LocationFound found{lat, lon, std::nullopt};
      // Accuracy is optional: a failed read or an unusable value leaves it empty, and the position
      // still counts.
      if (!geoClueFailed(accuracy)) found.accuracyMeters = usableAccuracy(GeoClueSession::valueOf(accuracy).toDouble());
      return found;
    }
    QThread::msleep(static_cast<unsigned long>(options.poll.count()));
  }
  // Reached when the limit passes without a position.
  release();
  developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("no position in time"));
  return LocationUnavailable{};
}

// GNOME's location page, where location is switched on and apps are allowed.
QStringList desktopLocationSettingsCommand() {
  // The variable can be a list such as "ubuntu:GNOME", so the name is searched for inside it.
  if (!qEnvironmentVariable("XDG_CURRENT_DESKTOP").contains(QLatin1String("GNOME"), Qt::CaseInsensitive)) return {};
  const QString program = QStandardPaths::findExecutable(QStringLiteral("gnome-control-center"));
  if (program.isEmpty()) return {};
  // The program comes first and its arguments after it, which is how open() takes the list apart.
  return {program, QStringLiteral("location")};
}

}  // namespace

// Zero, negative, infinite and NaN values give none, so a present accuracy is a finite number
// above zero.
std::optional<double> usableAccuracy(double metres) {
  if (!std::isfinite(metres) || metres <= 0) return std::nullopt;
  return metres;
}

// Four decimals are steps of about 11 metres in latitude: 52.520008 becomes "52.5200".
QString formatCoordinate(double value) { return QString::number(value, 'f', 4); }

GeoClueDeviceLocation::GeoClueDeviceLocation() {
  options_.bus = [] { return QDBusConnection::systemBus(); };
  // Looked up once at construction, so a settings program installed later is not noticed by this
  // object.
  options_.settingsCommand = desktopLocationSettingsCommand();
}

GeoClueDeviceLocation::GeoClueDeviceLocation(Options options) : options_(std::move(options)) {}

QCoro::Task<LocationFix> GeoClueDeviceLocation::current() {
  // Every bus call waits on a worker thread, never on the UI thread.
  auto asking = QtConcurrent::run([options = options_] { return geoClueLocate(options); });
  co_return co_await asking;
}

bool GeoClueDeviceLocation::canOpen(LocationSettings settings) const {
  // An app refused by the system's GeoClue configuration has no page that
  // could allow it: only the location page exists here.
  return settings == LocationSettings::location && !options_.settingsCommand.isEmpty();
}

bool GeoClueDeviceLocation::open(LocationSettings settings) {
  if (!canOpen(settings)) return false;
  // canOpen has made sure the list is not empty, as first() requires. The program runs detached
  // and outlives the app; true means only that it started.
  if (!QProcess::startDetached(options_.settingsCommand.first(), options_.settingsCommand.mid(1))) {
    developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("settings did not open: start_failed"));
    return false;
  }
  return true;
}

const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider{
    QStringLiteral("deviceLocationProvider"),
    [](Ref&) -> std::shared_ptr<DeviceLocation> { return std::make_shared<GeoClueDeviceLocation>(); }};

}  // namespace talvio
