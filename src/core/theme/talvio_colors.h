#pragma once

#include <QColor>
#include <QString>

#include <cstddef>
#include <utility>
#include <vector>

class QWidget;

namespace talvio {

// The 25 colour roles, in token order ("brand-600" ... "overlay").
enum class ColorRole {
  brand600,
  brand700,
  brand900,
  brand100,
  onBrand,
  bg,
  surface,
  surfaceRaised,
  surfaceSunken,
  border,
  borderStrong,
  ink,
  inkMuted,
  bubbleIn,
  bubbleOut,
  onBubbleOut,
  success,
  success100,
  warning,
  warning100,
  danger,
  danger100,
  onDanger,
  focus,
  overlay,
};

inline constexpr int colorRoleCount = 25;

// The token name of a role ("brand-600").
QString colorRoleName(ColorRole role);

// The application's palette: one colour per role. An immutable value; read it
// from the nearest theme with TalvioColorsContext::colors(widget) on every paint.
struct TalvioColors {
  QColor brand600, brand700, brand900, brand100, onBrand;
  QColor bg, surface, surfaceRaised, surfaceSunken, border, borderStrong;
  QColor ink, inkMuted, bubbleIn, bubbleOut, onBubbleOut;
  QColor success, success100, warning, warning100, danger, danger100, onDanger;
  QColor focus, overlay;

  const QColor& role(ColorRole role) const;
  QColor& role(ColorRole role);

  // The 25 (token name, colour) pairs in token order; a new list on every call.
  std::vector<std::pair<QString, QColor>> tokens() const;

  // This palette moved towards `other` by t (0..1) role by role; without
  // `other`, this palette itself.
  TalvioColors lerp(const TalvioColors* other, double t) const;

  friend bool operator==(const TalvioColors& a, const TalvioColors& b);
};

// The two fixed palettes.
const TalvioColors& talvioLightColors();
const TalvioColors& talvioDarkColors();

// Colour interpolation of each channel, clamped to 0..1.
QColor lerpColor(const QColor& a, const QColor& b, double t);

// `color` with its alpha multiplied by `factor` (disabled controls use 0.45).
QColor withAlphaFactor(QColor color, double factor);

inline constexpr double disabledAlpha = 0.45;

std::size_t qHash(const TalvioColors& colors, std::size_t seed = 0) noexcept;

}  // namespace talvio

template <>
struct std::hash<talvio::TalvioColors> {
  std::size_t operator()(const talvio::TalvioColors& colors) const noexcept { return talvio::qHash(colors); }
};
