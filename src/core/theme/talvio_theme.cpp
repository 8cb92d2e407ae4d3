/*
 * Makes complete themes from a brightness and turns them into what the rest of the program needs.
 * One builder pairs the colours and shadows, and two accessors keep its results for the life of
 * the program, so their references stay valid. A blended theme is a new value with the same
 * members, which lets palette() work on it in the middle of a switch.
 */
#include "core/theme/talvio_theme.h"

namespace talvio {

QPalette TalvioTheme::palette() const {
  const auto& c = colors;
  QPalette p;
  // The selection is translucent, so selected text can keep the ink colour below.
  const QColor selection = withAlphaFactor(c.brand600, 0.3);
  const QColor disabledText = withAlphaFactor(c.inkMuted, disabledAlpha);
  // Every group is set explicitly. Only the three plain text roles differ when disabled; the
  // grounds stay the same.
  for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    const QColor text = disabled ? disabledText : c.ink;
    p.setColor(group, QPalette::Window, c.bg);
    p.setColor(group, QPalette::WindowText, text);
    p.setColor(group, QPalette::Base, c.surface);
    p.setColor(group, QPalette::AlternateBase, c.surfaceSunken);
    p.setColor(group, QPalette::Text, text);
    p.setColor(group, QPalette::Button, c.surface);
    p.setColor(group, QPalette::ButtonText, text);
    p.setColor(group, QPalette::BrightText, c.onBrand);
    p.setColor(group, QPalette::Highlight, selection);
    p.setColor(group, QPalette::HighlightedText, c.ink);
    p.setColor(group, QPalette::ToolTipBase, c.ink);
    p.setColor(group, QPalette::ToolTipText, c.surface);
    p.setColor(group, QPalette::PlaceholderText, c.inkMuted);
    p.setColor(group, QPalette::Link, c.brand600);
    p.setColor(group, QPalette::LinkVisited, c.brand700);
    p.setColor(group, QPalette::Light, c.surfaceRaised);
    p.setColor(group, QPalette::Midlight, c.surfaceSunken);
    p.setColor(group, QPalette::Mid, c.border);
    p.setColor(group, QPalette::Dark, c.borderStrong);
    p.setColor(group, QPalette::Shadow, shadowColor());
  }
  return p;
}

QColor TalvioTheme::shadowColor() const {
  // A theme without large shadows gives a transparent colour, since front() on an empty list is
  // undefined.
  return shadows.large.empty() ? QColor(Qt::transparent) : shadows.large.front().color;
}

TalvioTheme TalvioTheme::lerp(const TalvioTheme& other, double t) const {
  // Brightness has no halfway value, so it flips while the rest blends: at t = 0.49 it is still
  // this theme's.
  return {t < 0.5 ? brightness : other.brightness, colors.lerp(&other.colors, t), shadows.lerp(&other.shadows, t)};
}

TalvioTheme buildTalvioTheme(Brightness brightness) {
  const bool dark = brightness == Brightness::dark;
  return {brightness, dark ? talvioDarkColors() : talvioLightColors(),
          dark ? talvioDarkShadows() : talvioLightShadows()};
}

const TalvioTheme& talvioLightTheme() {
  static const TalvioTheme theme = buildTalvioTheme(Brightness::light);
  return theme;
}

const TalvioTheme& talvioDarkTheme() {
  static const TalvioTheme theme = buildTalvioTheme(Brightness::dark);
  return theme;
}

const TalvioTheme& talvioTheme(Brightness brightness) {
  return brightness == Brightness::dark ? talvioDarkTheme() : talvioLightTheme();
}

}  // namespace talvio
