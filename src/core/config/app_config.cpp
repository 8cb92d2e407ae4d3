/*
 * Turns the raw build defines into one checked AppConfig, or throws AppConfigError with a message
 * that says how to rebuild. resolve() works in stages, each relying on the one before: the backend
 * name, then the API URL, then checkEnvironment(), which compares APP_ENV with the URL. The first
 * stage to fail ends the run through them, so a caller sees one problem at a time. The support
 * address follows a separate path and cannot fail the checks.
 */
#include "core/config/app_config.h"

#include "core/config/build_defines.h"

#include <QStringList>
#include <QUrl>

namespace talvio {

namespace {

// How the build reads the defines from a JSON file; the file path follows directly.
const QString kDefinesFileOption = QStringLiteral("cmake -DTALVIO_DEFINES=");
// How the build sets one define; the assignment follows directly.
const QString kDefineOption = QStringLiteral("cmake -D");
const QString kExampleApiUrl = QStringLiteral("https://api.example.com");

// The quotes make an empty or blank value visible in a message, as in BACKEND "".
QString inQuotes(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The environment named by APP_ENV, checked against the API URL for the API
// backend. Problems of the first list win over those of the second.
std::optional<AppEnvironment> checkEnvironment(const QUrl& url, Backend backend, const QString& appEnv) {
  // Problems are collected before one is thrown, because a later check can find the more useful
  // one. With APP_ENV=prod and BACKEND=api, the unknown name goes into the first list and "no
  // APP_ENV" into the second, so the message names the bad value.
  QStringList firstProblems;
  QStringList laterProblems;

  std::optional<AppEnvironment> environment;
  // A blank APP_ENV counts as not given, which is a different problem from an unknown name.
  if (!appEnv.trimmed().isEmpty()) {
    environment = AppEnvironment::tryParse(appEnv);
    if (!environment) {
      firstProblems.append(QStringLiteral("APP_ENV ") + inQuotes(appEnv) +
                           QStringLiteral(" is unknown. Use APP_ENV=production or APP_ENV=staging "
                                          "(config/production.json, config/staging.json)."));
    }
  }

  if (backend == Backend::api) {
    const std::optional<AppEnvironment> urlEnvironment = AppEnvironment::ofApiUrl(url);
    if (!environment) {
      laterProblems.append(QStringLiteral("This release build has BACKEND=api but no APP_ENV. Build it with ") +
                           kDefinesFileOption + QStringLiteral("config/production.json or config/staging.json."));
    } else if (urlEnvironment && *urlEnvironment != *environment) {
      // A URL that belongs to the other environment wins over the general mismatch below, since
      // this message names both sides.
      firstProblems.append(QStringLiteral("The ") + environment->name() + QStringLiteral(" app must not use the ") +
                           urlEnvironment->name() + QStringLiteral(" API (") + url.toString() +
                           QStringLiteral("). Build it with ") + kDefinesFileOption + QStringLiteral("config/") +
                           environment->name() + QStringLiteral(".json."));
    } else if (!urlEnvironment || url.scheme().toLower() != QLatin1String("https")) {
      // Reached when the host belongs to no known environment, or when it is the right host over
      // plain http.
      laterProblems.append(QStringLiteral("The ") + environment->name() + QStringLiteral(" app must use ") +
                           environment->apiBaseUrl() + QStringLiteral(", not ") + url.toString() + QLatin1Char('.'));
    }
  }

  if (!firstProblems.isEmpty()) throw AppConfigError(firstProblems.first());
  if (!laterProblems.isEmpty()) throw AppConfigError(laterProblems.first());
  // For the API backend the value is set here, because a missing environment has put a problem in
  // one of the lists.
  return environment;
}

}  // namespace

AppConfig AppConfig::resolve(const BuildDefines& defines) {
  const std::optional<Backend> backend = Backend::tryParse(defines.backend);
  if (!backend) {
    throw AppConfigError(QStringLiteral("This release build has an unknown BACKEND ") + inQuotes(defines.backend) +
                         QStringLiteral(". Use BACKEND=api or BACKEND=fake."));
  }
  // Fake is a known name, so it passes tryParse() and gets its own message here. Past this point
  // the backend can only be api.
  if (*backend == Backend::fake) {
    throw AppConfigError(QStringLiteral("This release build has no fake backend: BACKEND must be exactly ") +
                         inQuotes(QStringLiteral("fake")) + QStringLiteral(" for a demo build (it was ") +
                         inQuotes(defines.backend) + QStringLiteral(")."));
  }

  const QString trimmed = defines.apiBaseUrl.trimmed();
  // The staging default still has to agree with APP_ENV. An empty API_BASE_URL with
  // APP_ENV=production resolves to the staging endpoint and is then refused as the wrong API,
  // provided the two endpoints have different hosts.
  const QString urlText = trimmed.isEmpty() ? AppEnvironment(AppEnvironment::staging).apiBaseUrl() : trimmed;
  // Strict mode makes QUrl reject malformed text instead of repairing it.
  const QUrl url(urlText, QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  // A bare host name without a scheme parses as a path, so it fails here. Plain http passes this
  // test and is refused later by checkEnvironment().
  if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) || url.host().isEmpty()) {
    throw AppConfigError(QStringLiteral("API_BASE_URL ") + inQuotes(urlText) + QStringLiteral(" is not a URL like ") +
                         kExampleApiUrl + QLatin1Char('.'));
  }

  const std::optional<AppEnvironment> environment = checkEnvironment(url, *backend, defines.appEnv);
  // Keeps the trimmed text as it was given, not a form rewritten by QUrl.
  return AppConfig{*backend, urlText, environment};
}

AppConfig AppConfig::fromEnvironment() { return resolve(compiledBuildDefines()); }

QString AppConfig::toString() const {
  QString text = QStringLiteral("AppConfig(backend: ") + backend.name();
  // Without an environment the text is just "AppConfig(backend: api)".
  if (environment) text += QStringLiteral(", environment: ") + environment->name();
  return text + QLatin1Char(')');
}

void fakeBackendNotCompiled() {
  throw AppConfigError(QStringLiteral("The fake backend is not in this build. Build with ") + kDefineOption +
                       QStringLiteral("BACKEND=fake for a demo."));
}

QString supportEmailFrom(const BuildDefines& defines) {
  const QString trimmed = defines.supportEmail.trimmed();
  return trimmed.isEmpty() ? builtInSupportEmail() : trimmed;
}

QString supportEmailFromEnvironment() { return supportEmailFrom(compiledBuildDefines()); }

}  // namespace talvio
