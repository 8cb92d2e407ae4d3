#pragma once

#include <QString>
#include <QUrl>

namespace talvio {

// Which signed storage addresses may be requested. Storage is wherever the
// backend's answers point, never assumed to be the API's host; what this build
// allows narrows it.
struct StorageAddressRule {
  // Plain http to a loopback host (test builds only).
  bool allowLoopbackHttp = false;
};

// The rule of this build: https only, plus loopback http when the build says so.
StorageAddressRule compiledStorageAddressRule();

// "localhost", 127.0.0.0/8 or ::1.
bool isLoopbackHost(const QString& host);

// Whether `url` may be requested under the rule: absolute, with a host and no
// user info, https (or http to a loopback host when the rule allows it).
bool isAllowedStorageAddress(const QUrl& url, const StorageAddressRule& rule);

// The address without its query and fragment, for log lines: signatures never
// reach the log.
QString storageAddressForLog(const QUrl& url);

}  // namespace talvio
