/*
 * Builds the realtime address from the parts of the API base URL that it keeps.
 */
#include "core/network/realtime/realtime_uri.h"

#include <QUrlQuery>

namespace talvio {

QUrl realtimeUri(const QString& apiBaseUrl) {
  const QUrl base(apiBaseUrl.trimmed());
  QUrl url;
  // Anything but "http" gives "wss", a missing scheme included.
  url.setScheme(base.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
  url.setHost(base.host());
  // port() is -1 when the base names no port.
  if (base.port() >= 0) url.setPort(base.port());
  url.setPath(QStringLiteral("/socket.io/"));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
  query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
  url.setQuery(query);
  return url;
}

}  // namespace talvio
