#include "features/media/application/device_location.h"

#include "core/diagnostics/developer_log.h"
#include "core/utils/signal_wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QObject>
#include <QPointer>
#include <QCoroTask>
#include <QTimer>
#include <QtPositioning/QGeoPositionInfoSource>

#include <cmath>

namespace talvio {

namespace {

const QString kDeviceLocationLog = QStringLiteral("talvio.location");

// One request's answer, taken from the source's signals.
QCoro::Task<LocationFix> deviceLocationAsk(QGeoPositionInfoSource* source, std::chrono::milliseconds limit) {
  auto answer = std::make_shared<std::optional<LocationFix>>();
  QObject context;
  QObject::connect(source, &QGeoPositionInfoSource::positionUpdated, &context, [answer](const QGeoPositionInfo& info) {
    if (*answer) return;
    const QGeoCoordinate c = info.coordinate();
    LocationFound found{c.latitude(), c.longitude(), std::nullopt};
    if (info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)) {
      found.accuracyMeters = usableAccuracy(info.attribute(QGeoPositionInfo::HorizontalAccuracy));
    }
    *answer = found;
  });
  QObject::connect(source, &QGeoPositionInfoSource::errorOccurred, &context,
                   [answer](QGeoPositionInfoSource::Error error) {
                     if (*answer) return;
                     switch (error) {
                       case QGeoPositionInfoSource::AccessError:
                         *answer = LocationDenied{};
                         return;
                       case QGeoPositionInfoSource::ClosedError:
                         *answer = LocationServicesOff{};
                         return;
                       case QGeoPositionInfoSource::UpdateTimeoutError:
                         developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("no position in time"));
                         *answer = LocationUnavailable{};
                         return;
                       default:
                         developerLog(kDeviceLocationLog, LogLevel::warning,
                                      QStringLiteral("location failed: ") + QString::number(int(error)));
                         *answer = LocationUnavailable{};
                         return;
                     }
                   });
  source->setPreferredPositioningMethods(QGeoPositionInfoSource::AllPositioningMethods);
  source->requestUpdate(int(limit.count()));
  QTimer guard;
  guard.setSingleShot(true);
  // A source that never answers at all: the limit and a little more.
  guard.start(int(limit.count()) + 2000);
  while (!*answer && guard.isActive()) {
    QTimer tick;
    tick.setSingleShot(true);
    tick.start(50);
    auto ticking = awaitSignal(&tick, &QTimer::timeout);
    co_await std::move(ticking);
  }
  if (!*answer) {
    developerLog(kDeviceLocationLog, LogLevel::warning, QStringLiteral("no position in time"));
    co_return LocationUnavailable{};
  }
  co_return **answer;
}

bool deviceLocationServiceReachable() {
  const QString service = QStringLiteral("org.freedesktop.GeoClue2");
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  if (bus.interface()->isServiceRegistered(service).value()) return true;
  return bus.interface()->activatableServiceNames().value().contains(service);
}

}  // namespace

std::optional<double> usableAccuracy(double metres) {
  if (!std::isfinite(metres) || metres <= 0) return std::nullopt;
  return metres;
}

QString formatCoordinate(double value) { return QString::number(value, 'f', 4); }

PositioningDeviceLocation::PositioningDeviceLocation(std::chrono::milliseconds limit) : limit_(limit) {}

QCoro::Task<LocationFix> PositioningDeviceLocation::current() {
  // Without the desktop's location service there is no position to refuse:
  // that is "no fix", not a denial (its client library reports both alike).
  if (!deviceLocationServiceReachable()) co_return LocationUnavailable{};
  std::unique_ptr<QGeoPositionInfoSource> source(QGeoPositionInfoSource::createDefaultSource(nullptr));
  // No location service on this desktop.
  if (!source) co_return LocationUnavailable{};
  auto asking = deviceLocationAsk(source.get(), limit_);
  co_return co_await std::move(asking);
}

bool PositioningDeviceLocation::open(LocationSettings) {
  // The desktop has no settings page of its own to open for location.
  return false;
}

const Provider<std::shared_ptr<DeviceLocation>> deviceLocationProvider{
    QStringLiteral("deviceLocationProvider"),
    [](Ref&) -> std::shared_ptr<DeviceLocation> { return std::make_shared<PositioningDeviceLocation>(); }};

}  // namespace talvio
