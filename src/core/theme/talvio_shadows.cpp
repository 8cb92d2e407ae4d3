/*
 * Describes the box shadows of the light and dark themes and blends, compares and hashes them. The
 * two accessors hold shared records, and blending works list by list through a helper that turns
 * each pair of shadows into one. Equality and hashing both read a colour as its 64-bit RGBA value,
 * so the two have to change together.
 */
#include "core/theme/talvio_shadows.h"

#include "core/theme/talvio_colors.h"

#include <QHashFunctions>

#include <algorithm>

namespace talvio {

namespace {

// `fromRgb` ignores the alpha byte, so a plain 0xRRGGBB value works here and the opacity comes
// from `alpha` alone.
QColor withAlpha(QRgb rgb, float alpha) {
  QColor color = QColor::fromRgb(rgb);
  color.setAlphaF(alpha);
  return color;
}

std::vector<TalvioShadow> lerpList(const std::vector<TalvioShadow>& a, const std::vector<TalvioShadow>& b, double t) {
  // Lists of unequal length fade the extra shadows in or out.
  std::vector<TalvioShadow> result;
  // The result takes the longer length. Blending one shadow with two at t = 0.25 gives a blended
  // first shadow and the second at a quarter of its opacity.
  const auto count = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (i < a.size() && i < b.size()) {
      result.push_back(a[i].lerp(b[i], t));
    } else if (i < a.size()) {
      auto faded = a[i];
      faded.color = withAlphaFactor(faded.color, 1.0 - t);
      result.push_back(faded);
    } else {
      auto faded = b[i];
      faded.color = withAlphaFactor(faded.color, t);
      result.push_back(faded);
    }
  }
  return result;
}

}  // namespace

// Each number moves linearly: a blur from 2 to 32 is 9.5 at t = 0.25.
TalvioShadow TalvioShadow::lerp(const TalvioShadow& other, double t) const {
  return {offset + (other.offset - offset) * t, blurRadius + (other.blurRadius - blurRadius) * t,
          spreadRadius + (other.spreadRadius - spreadRadius) * t, lerpColor(color, other.color, t)};
}

bool operator==(const TalvioShadow& a, const TalvioShadow& b) {
  return a.offset == b.offset && a.blurRadius == b.blurRadius && a.spreadRadius == b.spreadRadius &&
         a.color.rgba64() == b.color.rgba64();
}

TalvioShadows TalvioShadows::lerp(const TalvioShadows* other, double t) const {
  if (!other) return *this;
  return {lerpList(small, other->small, t), lerpList(large, other->large, t)};
}

bool operator==(const TalvioShadows& a, const TalvioShadows& b) {
  // The address test spares walking the lists when both sides are the same shared record.
  return &a == &b || (a.small == b.small && a.large == b.large);
}

std::size_t qHash(const TalvioShadow& shadow, std::size_t seed) noexcept {
  return qHashMulti(seed, shadow.offset.x(), shadow.offset.y(), shadow.blurRadius, shadow.spreadRadius,
                    quint64(shadow.color.rgba64()));
}

std::size_t qHash(const TalvioShadows& shadows, std::size_t seed) noexcept {
  std::size_t hash = seed;
  // The different addends, 1 and 2, make a shadow count differently in `small` than in `large`.
  for (const auto& shadow : shadows.small) hash = qHash(shadow, hash * 31 + 1);
  for (const auto& shadow : shadows.large) hash = qHash(shadow, hash * 31 + 2);
  return hash;
}

const TalvioShadows& talvioLightShadows() {
  static const TalvioShadows shadows{{{QPointF(0, 1), 2, 0, withAlpha(0x101A26, 0.08f)}},
                                     {{QPointF(0, 12), 32, 0, withAlpha(0x101A26, 0.18f)}}};
  return shadows;
}

const TalvioShadows& talvioDarkShadows() {
  // Alpha 0x66 is 102 of 255, an opacity of 0.4.
  static const TalvioShadows shadows{{{QPointF(0, 1), 2, 0, QColor(0, 0, 0, 0x66)}},
                                     {{QPointF(0, 12), 32, 0, withAlpha(0x000000, 0.55f)}}};
  return shadows;
}

}  // namespace talvio
