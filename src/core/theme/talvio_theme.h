#pragma once

#include "core/theme/desktop_appearance.h"
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_shadows.h"
#include "core/theme/talvio_typography.h"

#include <QPalette>

namespace talvio {

// A theme: its brightness, palette, shadows and text theme. Stock Qt controls
// get the same look through palette() and TalvioStyle (core/theme/talvio_style.h).
struct TalvioTheme {
  Brightness brightness = Brightness::light;
  TalvioColors colors;
  TalvioShadows shadows;

  TextTheme textTheme() const { return TalvioTypography::textTheme(colors.ink); }
  // The text theme used on brand surfaces.
  TextTheme brandTextTheme() const { return TalvioTypography::textTheme(colors.onBrand); }
  // The colours of this theme as a QPalette for stock controls.
  QPalette palette() const;
  // The colour of the first `large` shadow: the shadow of dialogs, sheets and menus.
  QColor shadowColor() const;

  // Interpolated colours and shadows; the brightness is `other`'s from t = 0.5 on.
  TalvioTheme lerp(const TalvioTheme& other, double t) const;
  friend bool operator==(const TalvioTheme&, const TalvioTheme&) = default;
};

// A new theme of `brightness`: dark takes the dark palette and shadows, light the light ones.
TalvioTheme buildTalvioTheme(Brightness brightness);
// Each built on first use and shared afterwards.
const TalvioTheme& talvioLightTheme();
const TalvioTheme& talvioDarkTheme();
const TalvioTheme& talvioTheme(Brightness brightness);

}  // namespace talvio
