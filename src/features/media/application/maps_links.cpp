/*
 * Builds a web map search link for a pair of coordinates and hands it to a launcher. The host
 * comes from the settings file and is checked twice, when the provider reads it and again when the
 * link is built, so a launcher created with some other string still falls back to the default
 * host. The launcher gets its host from the provider and reports whether a link opened.
 */
#include "features/media/application/maps_links.h"

#include "core/config/support_directory.h"
#include "core/diagnostics/developer_log.h"

#include <QDesktopServices>
#include <QRegularExpression>
#include <QSettings>
#include <QUrlQuery>

namespace talvio {

QString defaultMapsHost() { return QStringLiteral("www.google.com"); }

bool isPlainMapsHost(const QString& host) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]{0,251}[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
  return plain.match(host).hasMatch();
}

// Fixed notation with a dot in every locale, so 0.00001 gives "0.000010" rather than an exponent,
// and the comma that joins the two coordinates stays unambiguous.
QString mapsCoordinate(double value) { return QString::number(value, 'f', 6); }

QList<QUrl> mapsLinks(double latitude, double longitude, const QString& host) {
  QUrl url;
  url.setScheme(QStringLiteral("https"));
  const QString usable = isPlainMapsHost(host) ? host : defaultMapsHost();
  // QUrl takes host and port apart: "localhost:8080" becomes host "localhost" and port 8080.
  const qsizetype colon = usable.indexOf(QLatin1Char(':'));
  url.setHost(colon < 0 ? usable : usable.left(colon));
  if (colon >= 0) url.setPort(usable.mid(colon + 1).toInt());
  url.setPath(QStringLiteral("/maps/search/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("api"), QStringLiteral("1"));
  query.addQueryItem(QStringLiteral("query"), mapsCoordinate(latitude) + QLatin1Char(',') + mapsCoordinate(longitude));
  url.setQuery(query);
  return {url};
}

UrlMapsLauncher::UrlMapsLauncher(QString host, Launch launch) : host_(std::move(host)), launch_(std::move(launch)) {}

bool UrlMapsLauncher::open(double latitude, double longitude) {
  // Stops at the first link that opens; each failure is logged without the link, which holds the
  // coordinates.
  for (const QUrl& link : mapsLinks(latitude, longitude, host_)) {
    const bool opened = launch_ ? launch_(link) : QDesktopServices::openUrl(link);
    if (opened) return true;
    developerLog(QStringLiteral("talvio.media"), LogLevel::warning, QStringLiteral("maps link did not open: launch"));
  }
  return false;
}

const Provider<QString> mapsHostProvider{QStringLiteral("mapsHostProvider"), [](Ref&) {
                                           const QString file =
                                               applicationSupportDirectory() + QStringLiteral("/settings.ini");
                                           const QString host = QSettings(file, QSettings::IniFormat)
                                                                    .value(QStringLiteral("maps/host"))
                                                                    .toString()
                                                                    .trimmed();
                                           return isPlainMapsHost(host) ? host : defaultMapsHost();
                                         }};

const Provider<std::shared_ptr<MapsLauncher>> mapsLauncherProvider{
    QStringLiteral("mapsLauncherProvider"), [](Ref& ref) -> std::shared_ptr<MapsLauncher> {
      return std::make_shared<UrlMapsLauncher>(ref.watch(mapsHostProvider));
    }};

}  // namespace talvio
