/*
 * Reduces motion when either desktop wish is set, reading both afresh on each call, and allows
 * loops only otherwise.
 */
#include "core/theme/talvio_motion.h"

#include "core/theme/desktop_appearance.h"

namespace talvio::TalvioMotion {

bool reduced() {
  const auto& appearance = DesktopAppearance::instance();
  return appearance.animationsDisabled() || appearance.reducedMotion();
}

bool loopsAllowed() { return !reduced(); }

}  // namespace talvio::TalvioMotion
