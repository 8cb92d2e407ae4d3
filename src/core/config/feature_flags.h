#pragma once

#include <QString>

namespace talvio {

// Feature switches fixed at build time.
struct FeatureFlags {
  // Offers a link to request access on the sign-in screen.
  bool requestAccess = false;

  // The switches of this build.
  static FeatureFlags ofThisBuild() { return FeatureFlags{}; }

  // "FeatureFlags(requestAccess: false)"
  QString toString() const;
  bool operator==(const FeatureFlags&) const = default;
};

}  // namespace talvio
