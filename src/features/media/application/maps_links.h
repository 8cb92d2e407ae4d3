#pragma once

#include "core/di/provider.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace talvio {

// The host of the outside web map search when no setting names one.
QString defaultMapsHost();
// A host name the maps link may use: letters, digits, dots and hyphens, an
// optional port; nothing that could change the link's scheme or path.
bool isPlainMapsHost(const QString& host);

// A coordinate with exactly 6 decimals ("11.556400").
QString mapsCoordinate(double value);
// The links that may show a place: https://<host>/maps/search/?api=1&query=lat,lon.
QList<QUrl> mapsLinks(double latitude, double longitude, const QString& host);

// Opens a place in an outside maps application.
class MapsLauncher {
 public:
  virtual ~MapsLauncher() = default;
  // Whether some application opened it.
  virtual bool open(double latitude, double longitude) = 0;
};

// Opens the maps links, in order, in the desktop's handler of web links.
class UrlMapsLauncher final : public MapsLauncher {
 public:
  using Launch = std::function<bool(const QUrl&)>;
  // Without a launch, the desktop's (QDesktopServices).
  explicit UrlMapsLauncher(QString host, Launch launch = {});
  bool open(double latitude, double longitude) override;

 private:
  QString host_;
  Launch launch_;
};

// The maps host setting: "maps/host" of the settings file in the support
// folder, else the default; a value that is not a plain host is ignored.
extern const Provider<QString> mapsHostProvider;
extern const Provider<std::shared_ptr<MapsLauncher>> mapsLauncherProvider;

}  // namespace talvio
