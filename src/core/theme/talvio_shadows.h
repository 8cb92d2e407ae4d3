#pragma once

#include <QColor>
#include <QPointF>

#include <cstddef>
#include <vector>

namespace talvio {

// One box shadow: offset, blur radius, spread radius and colour, in logical pixels.
struct TalvioShadow {
  QPointF offset;
  double blurRadius = 0;
  double spreadRadius = 0;
  QColor color;

  TalvioShadow lerp(const TalvioShadow& other, double t) const;
  friend bool operator==(const TalvioShadow& a, const TalvioShadow& b);
};

// The two elevations of a theme: `small` and `large` (dialogs, menus, pickers,
// panels). Paint them with ShadowPainter (core/widgets/shadow_painter.h).
struct TalvioShadows {
  std::vector<TalvioShadow> small;
  std::vector<TalvioShadow> large;

  // Without `other`, this record itself; otherwise shadow by shadow.
  TalvioShadows lerp(const TalvioShadows* other, double t) const;
  friend bool operator==(const TalvioShadows& a, const TalvioShadows& b);
};

const TalvioShadows& talvioLightShadows();
const TalvioShadows& talvioDarkShadows();

std::size_t qHash(const TalvioShadow& shadow, std::size_t seed = 0) noexcept;
std::size_t qHash(const TalvioShadows& shadows, std::size_t seed = 0) noexcept;

}  // namespace talvio

template <>
struct std::hash<talvio::TalvioShadows> {
  std::size_t operator()(const talvio::TalvioShadows& shadows) const noexcept { return talvio::qHash(shadows); }
};
