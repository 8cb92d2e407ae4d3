/*
 * Writes the feature switches as text; a new switch must be added here by hand.
 */
#include "core/config/feature_flags.h"

namespace talvio {

QString FeatureFlags::toString() const {
  return QStringLiteral("FeatureFlags(requestAccess: ") +
         (requestAccess ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char(')');
}

}  // namespace talvio
