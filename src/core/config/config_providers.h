#pragma once

#include "core/config/app_config.h"
#include "core/config/feature_flags.h"
#include "core/di/provider.h"

namespace talvio {

// The resolved configuration. Start-up overrides it with the value it checked,
// so the whole run uses that one value.
extern const Provider<AppConfig> appConfigProvider;

// The constant feature switches of this build.
extern const Provider<FeatureFlags> featureFlagsProvider;

// The application's version text; a failed lookup is not retried.
extern const FutureProvider<QString> appVersionProvider;

// The address offered on the contact-support screen.
extern const Provider<QString> supportEmailProvider;

}  // namespace talvio
