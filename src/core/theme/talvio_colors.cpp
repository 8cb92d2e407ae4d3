/*
 * Holds the two fixed palettes and the operations that treat a palette as a list of roles. The
 * members table maps a role's index to its field, and lookup, blending, comparison and hashing all
 * go through it. The names table runs parallel to it. Both must keep the order of ColorRole, as
 * must the colour lists of the palettes.
 */
#include "core/theme/talvio_colors.h"

#include <QHashFunctions>

#include <algorithm>
#include <array>

namespace talvio {

namespace {

using Member = QColor TalvioColors::*;

// Indexed by the enum value, so a new role needs its place in ColorRole, here, in names and in
// both palettes. An entry left out would leave a null pointer at the end without a compile error.
constexpr std::array<Member, colorRoleCount> members{
    &TalvioColors::brand600,      &TalvioColors::brand700,   &TalvioColors::brand900,     &TalvioColors::brand100,
    &TalvioColors::onBrand,       &TalvioColors::bg,         &TalvioColors::surface,      &TalvioColors::surfaceRaised,
    &TalvioColors::surfaceSunken, &TalvioColors::border,     &TalvioColors::borderStrong, &TalvioColors::ink,
    &TalvioColors::inkMuted,      &TalvioColors::bubbleIn,   &TalvioColors::bubbleOut,    &TalvioColors::onBubbleOut,
    &TalvioColors::success,       &TalvioColors::success100, &TalvioColors::warning,      &TalvioColors::warning100,
    &TalvioColors::danger,        &TalvioColors::danger100,  &TalvioColors::onDanger,     &TalvioColors::focus,
    &TalvioColors::overlay,
};

constexpr std::array<const char*, colorRoleCount> names{
    "brand-600",      "brand-700",      "brand-900", "brand-100",     "on-brand", "bg",          "surface",
    "surface-raised", "surface-sunken", "border",    "border-strong", "ink",      "ink-muted",   "bubble-in",
    "bubble-out",     "on-bubble-out",  "success",   "success-100",   "warning",  "warning-100", "danger",
    "danger-100",     "on-danger",      "focus",     "overlay",
};

// fromRgb() ignores the alpha byte and yields an opaque colour, so values can be written as
// 0xRRGGBB.
QColor rgb(QRgb value) { return QColor::fromRgb(value); }

// Takes 24 opaque values for indexes 0 to 23. The overlay comes separately because it carries
// alpha, and it must stay the last role for the loop to skip it.
TalvioColors makePalette(const std::array<QRgb, colorRoleCount - 1>& opaque, QColor overlay) {
  TalvioColors colors;
  for (int i = 0; i < colorRoleCount - 1; ++i) colors.*members[i] = rgb(opaque[i]);
  colors.overlay = overlay;
  return colors;
}

}  // namespace

QString colorRoleName(ColorRole role) { return QString::fromLatin1(names[static_cast<int>(role)]); }

const QColor& TalvioColors::role(ColorRole role) const { return this->*members[static_cast<int>(role)]; }
QColor& TalvioColors::role(ColorRole role) { return this->*members[static_cast<int>(role)]; }

std::vector<std::pair<QString, QColor>> TalvioColors::tokens() const {
  std::vector<std::pair<QString, QColor>> list;
  list.reserve(colorRoleCount);
  for (int i = 0; i < colorRoleCount; ++i) list.emplace_back(QString::fromLatin1(names[i]), this->*members[i]);
  return list;
}

TalvioColors TalvioColors::lerp(const TalvioColors* other, double t) const {
  if (!other) return *this;
  TalvioColors result;
  for (auto member : members) result.*member = lerpColor(this->*member, other->*member, t);
  return result;
}

bool operator==(const TalvioColors& a, const TalvioColors& b) {
  // A quick exit for the common case where both sides refer to the same fixed palette.
  if (&a == &b) return true;
  // Compares 16-bit RGBA channels, so the same colour held in another colour model, such as HSV,
  // can still match.
  return std::all_of(members.begin(), members.end(),
                     [&](Member member) { return (a.*member).rgba64() == (b.*member).rgba64(); });
}

std::size_t qHash(const TalvioColors& colors, std::size_t seed) noexcept {
  std::size_t hash = seed;
  // Hashes the same rgba64() values that operator== compares, so equal palettes hash alike. Each
  // hash seeds the next, which makes the order of the roles count.
  for (auto member : members) hash = ::qHash(quint64((colors.*member).rgba64()), hash * 31 + 7);
  return hash;
}

QColor lerpColor(const QColor& a, const QColor& b, double t) {
  // t itself is not clamped, only the result: from 0.2 to 0.6, t = 0.5 gives 0.4, while t = 3
  // gives 1.4 and is cut to 1.
  auto mix = [t](float x, float y) { return std::clamp(x + (y - x) * float(t), 0.0f, 1.0f); };
  // Converted first so that both colours are mixed as RGB, whatever model they were stored in.
  const QColor from = a.toRgb();
  const QColor to = b.toRgb();
  return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                          mix(from.alphaF(), to.alphaF()));
}

QColor withAlphaFactor(QColor color, double factor) {
  // Multiplies the existing alpha: 0.5 with factor 0.45 becomes 0.225, and a transparent colour
  // stays transparent.
  color.setAlphaF(std::clamp(float(color.alphaF() * factor), 0.0f, 1.0f));
  return color;
}

const TalvioColors& talvioLightColors() {
  // Built on first use and kept until the program ends, so callers may hold the reference.
  static const TalvioColors colors = [] {
    QColor overlay = rgb(0x101A26);
    overlay.setAlphaF(0.5f);
    return makePalette({0x005CB2, 0x004A91, 0x06284D, 0xE3EFFA, 0xFFFFFF, 0xF4F6F9, 0xFFFFFF, 0xFFFFFF,
                        0xEAEEF3, 0xD5DCE5, 0x7C8A9E, 0x101A26, 0x4F5D6F, 0xFFFFFF, 0x005CB2, 0xFFFFFF,
                        0x086B6B, 0xDCF1F0, 0x7A4F00, 0xFBEFD5, 0xB42D24, 0xFBE4E1, 0xFFFFFF, 0x005CB2},
                       overlay);
  }();
  return colors;
}

const TalvioColors& talvioDarkColors() {
  static const TalvioColors colors =
      makePalette({0x4D9FEC, 0x7AB8F3, 0x0C3C73, 0x10305A, 0x06203C, 0x0E141B, 0x161E28, 0x1E2835,
                   0x0A0F15, 0x2C3847, 0x6F8098, 0xEDF2F7, 0xA9B6C6, 0x1E2835, 0x1D5796, 0xFFFFFF,
                   0x4FD0C8, 0x0B3232, 0xF2BD57, 0x3A2A08, 0xFF9485, 0x431512, 0x3A0B06, 0x8CC3F7},
                  QColor(0, 0, 0, 0x99));
  return colors;
}

}  // namespace talvio
