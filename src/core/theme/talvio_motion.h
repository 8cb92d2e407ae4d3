#pragma once

namespace talvio {

// Whether looping and decorative animations may run. One-shot transitions
// (button states, the theme switch) ignore it. Listen to
// DesktopAppearance::changed() to hear when the answer may have changed.
namespace TalvioMotion {

// True when the platform turns animations off or, failing that, asks for reduced motion.
bool reduced();
bool loopsAllowed();

}  // namespace TalvioMotion

}  // namespace talvio
