/*
 * Defines the providers through which the rest of the program reads the build's configuration,
 * feature switches, version and support address. Each build function takes its value from a static
 * source and ignores its Ref, so none of them depends on another provider.
 */
#include "core/config/config_providers.h"

#include <QCoreApplication>

#include <stdexcept>

namespace talvio {

// Without an override this resolves the defines itself, and an inconsistent build then throws
// AppConfigError from here.
const Provider<AppConfig> appConfigProvider{QStringLiteral("appConfigProvider"),
                                            [](Ref&) { return AppConfig::fromEnvironment(); }};

const Provider<FeatureFlags> featureFlagsProvider{QStringLiteral("featureFlagsProvider"),
                                                  [](Ref&) { return FeatureFlags::ofThisBuild(); }};

const FutureProvider<QString> appVersionProvider{
    QStringLiteral("appVersionProvider"),
    [](Ref&) -> QCoro::Task<QString> {
      const auto version = QCoreApplication::applicationVersion();
      // Turns a missing version into a failed future, so readers don't receive an empty text as if
      // it were a version.
      if (version.isEmpty()) throw std::runtime_error("the application has no version");
      co_return version;
    },
    ProviderOptions{.autoDispose = false,
                    .retry = [](int, std::exception_ptr) { return std::optional<std::chrono::milliseconds>(); }}};

const Provider<QString> supportEmailProvider{QStringLiteral("supportEmailProvider"),
                                             [](Ref&) { return supportEmailFromEnvironment(); }};

}  // namespace talvio
