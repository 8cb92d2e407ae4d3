/*
 * Maps environments to and from their names and API hosts. Both lookups walk the same list and
 * compare against name() or apiBaseUrl(), so a new environment needs an entry in the list and a
 * case in each switch.
 */
#include "core/config/app_environment.h"

#include "core/config/build_defines.h"

#include <QUrl>

namespace talvio {

namespace {
// The order matters to ofApiUrl(): if both endpoints shared a host, production would be returned.
constexpr AppEnvironment::Value kAll[] = {AppEnvironment::production, AppEnvironment::staging};
}  // namespace

std::optional<AppEnvironment> AppEnvironment::tryParse(const QString& text) {
  // " Staging " becomes "staging" and matches; "stage" matches nothing.
  const QString name = text.trimmed().toLower();
  for (AppEnvironment value : kAll) {
    if (value.name() == name) return value;
  }
  return std::nullopt;
}

std::optional<AppEnvironment> AppEnvironment::ofApiUrl(const QUrl& url) {
  const QString host = url.host().toLower();
  for (AppEnvironment value : kAll) {
    // Only hosts are compared, so the scheme is left for the caller to check.
    if (QUrl(value.apiBaseUrl()).host().toLower() == host) return value;
  }
  return std::nullopt;
}

QString AppEnvironment::apiBaseUrl() const {
  switch (value_) {
    case production:
      return productionApiEndpoint();
    case staging:
      return stagingApiEndpoint();
  }
  // Reached only by a value outside the enum.
  return {};
}

QString AppEnvironment::name() const {
  switch (value_) {
    case production:
      return QStringLiteral("production");
    case staging:
      return QStringLiteral("staging");
  }
  return {};
}

QString AppEnvironment::toString() const { return QStringLiteral("AppEnvironment.") + name(); }

}  // namespace talvio
