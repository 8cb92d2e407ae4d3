/*
 * Decides whether a storage address may be requested and shortens addresses for the log. The
 * build's rule matters only for plain http; https passes whatever the host, once the basic checks
 * on the URL hold.
 */
#include "core/network/storage_address.h"

#include "core/config/build_defines.h"

#include <QHostAddress>

namespace talvio {

StorageAddressRule compiledStorageAddressRule() {
  StorageAddressRule rule;
  rule.allowLoopbackHttp = storageAllowsLoopbackHttp();
  return rule;
}

bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  // Parses IP literals only, without a name lookup: any other host name gives a null address and
  // is refused.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

bool isAllowedStorageAddress(const QUrl& url, const StorageAddressRule& rule) {
  if (!url.isValid() || url.isRelative() || url.host().isEmpty() || !url.userInfo().isEmpty()) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  return scheme == QLatin1String("http") && rule.allowLoopbackHttp && isLoopbackHost(url.host());
}

QString storageAddressForLog(const QUrl& url) {
  return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

}  // namespace talvio
