#pragma once

#include "core/config/app_config_error.h"
#include "core/config/app_environment.h"
#include "core/config/backend.h"

#include <QString>

#include <optional>

namespace talvio {

struct BuildDefines;

// The build's defines resolved and checked once at start-up.
class AppConfig {
 public:
  Backend backend;
  // The trimmed API_BASE_URL, or the staging endpoint when that is empty.
  QString apiBaseUrl;
  // Set in every configuration that passes the checks.
  std::optional<AppEnvironment> environment;

  // Resolves the given defines; throws AppConfigError with the first problem.
  static AppConfig resolve(const BuildDefines& defines);
  // resolve() over the defines of this build.
  static AppConfig fromEnvironment();

  // "AppConfig(backend: api, environment: production)"; the URL is left out.
  QString toString() const;
  bool operator==(const AppConfig&) const = default;
};

// Called by every provider that would need a fake-backend class, which this
// build does not contain. Always throws AppConfigError.
[[noreturn]] void fakeBackendNotCompiled();

// The trimmed SUPPORT_EMAIL, or the built-in support address when that is empty.
QString supportEmailFrom(const BuildDefines& defines);
// supportEmailFrom() over the defines of this build.
QString supportEmailFromEnvironment();

}  // namespace talvio
