/*
 * Defines the kit's text styles and converts them for Qt. A small set of named styles is the
 * source, the with...() methods return changed copies, and textTheme() spreads the coloured styles
 * over the slots of a TextTheme. font() carries family, size, weight and spacing only, so code
 * that paints text has to take colour, line height and features from the style itself.
 */
#include "core/theme/talvio_typography.h"

#include <algorithm>
#include <cmath>

namespace talvio {

// Rounding to hundredths removes the error of the shortened factors: 15 × 1.4667 is 22.0005 and
// becomes 22.
double TextStyle::lineHeight() const { return std::round(size * height * 100.0) / 100.0; }

QFont TextStyle::font() const {
  QFont font;
  font.setFamilies(
      {QString::fromLatin1(TalvioTypography::family), QString::fromLatin1(TalvioTypography::fallbackFamily)});
  // QFont takes whole pixels and rejects sizes below 1, so a tiny size is raised to 1.
  font.setPixelSize(std::max(1, int(std::lround(size))));
  font.setWeight(QFont::Weight(weight));
  font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
  font.setHintingPreference(QFont::PreferNoHinting);
  return font;
}

bool TextStyle::isTabular() const {
  return std::any_of(features.begin(), features.end(),
                     [](const FontFeature& f) { return f.tag == "tnum" && f.value == 1; });
}

TextStyle TextStyle::withColor(QColor c) const {
  auto copy = *this;
  copy.color = c;
  return copy;
}

TextStyle TextStyle::withWeight(int w) const {
  auto copy = *this;
  copy.weight = w;
  return copy;
}

TextStyle TextStyle::withHeight(double h) const {
  auto copy = *this;
  copy.height = h;
  return copy;
}

TextStyle TextStyle::withLetterSpacing(double s) const {
  auto copy = *this;
  copy.letterSpacing = s;
  return copy;
}

TextStyle TextStyle::tabular() const {
  auto copy = *this;
  // This replaces the whole feature list, so features set earlier are lost.
  copy.features = {FontFeature{"tnum", 1}};
  return copy;
}

namespace TalvioTypography {

namespace {

TextStyle style(double size, int weight, double height, double spacing = 0) {
  TextStyle s;
  s.size = size;
  s.weight = weight;
  s.height = height;
  s.letterSpacing = spacing;
  return s;
}

}  // namespace

// The spacing is in pixels: -0.32 is 1% of the 32 px size, drawn tighter.
TextStyle pageTitle() { return style(32, 700, 1.25, -0.32); }
TextStyle sectionTitle() { return style(22, 600, 1.2727); }
TextStyle heading() { return style(17, 600, 1.4118); }
TextStyle strongBody() { return style(15, 600, 1.4667); }
TextStyle body() { return style(15, 400, 1.4667); }
TextStyle relaxedBody() { return style(15, 400, 1.6); }
TextStyle small() { return style(13, 400, 1.3846); }
TextStyle caption() { return style(12, 600, 1.3333, 0.12).tabular(); }

TextTheme textTheme(const QColor& color) {
  const auto display = pageTitle().withColor(color);
  const auto headline = sectionTitle().withColor(color);
  const auto label = caption().withColor(color);
  // The fifteen values are matched by position, so their order must follow the members of
  // TextTheme.
  return TextTheme{display,
                   display,
                   display,
                   headline,
                   headline,
                   heading().withColor(color),
                   headline,
                   heading().withColor(color),
                   strongBody().withColor(color),
                   relaxedBody().withColor(color),
                   body().withColor(color),
                   small().withColor(color),
                   strongBody().withColor(color),
                   label,
                   label};
}

}  // namespace TalvioTypography

}  // namespace talvio
