#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>

#include <optional>
#include <vector>

namespace talvio {

// An OpenType feature asked of a style ("tnum" = 1). Qt has no feature API
// here; TextBlock (core/theme/text_block.h) honours "tnum" by laying digits
// out in cells of one width.
struct FontFeature {
  QByteArray tag;
  int value = 1;
  friend bool operator==(const FontFeature&, const FontFeature&) = default;
};

// A text style: size and line height in logical pixels, CSS weight (400, 600,
// 700), letter spacing in pixels, features and an optional colour (none: the
// caller's colour). Line height is `size * height`.
struct TextStyle {
  double size = 15;
  int weight = 400;
  double height = 1.4667;
  double letterSpacing = 0;
  std::vector<FontFeature> features;
  std::optional<QColor> color;

  // Line height in pixels (size × height, to 1/100 px).
  double lineHeight() const;
  // "Figtree" with the "Noto Sans Khmer" fallback at this size, weight and spacing.
  QFont font() const;
  bool isTabular() const;

  TextStyle withColor(QColor c) const;
  TextStyle withWeight(int w) const;
  TextStyle withHeight(double h) const;
  TextStyle withLetterSpacing(double s) const;
  // A copy whose features are only "tnum" = 1 (counters, timers, times).
  TextStyle tabular() const;

  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

// The fifteen text slots of a theme.
struct TextTheme {
  TextStyle displayLarge, displayMedium, displaySmall;
  TextStyle headlineLarge, headlineMedium, headlineSmall;
  TextStyle titleLarge, titleMedium, titleSmall;
  TextStyle bodyLarge, bodyMedium, bodySmall;
  TextStyle labelLarge, labelMedium, labelSmall;
};

// The type scale: one family ("Figtree", fallback "Noto Sans Khmer") and the
// fixed styles the kit's controls use by size and weight.
namespace TalvioTypography {

inline constexpr const char* family = "Figtree";
inline constexpr const char* fallbackFamily = "Noto Sans Khmer";

// The fifteen slots, every one in `color`.
TextTheme textTheme(const QColor& color);

TextStyle pageTitle();     // 32/700, line 40, spacing -0.32
TextStyle sectionTitle();  // 22/600, line 28
TextStyle heading();       // 17/600, line 24
TextStyle strongBody();    // 15/600, line 22 (also the button label)
TextStyle body();          // 15/400, line 22
TextStyle relaxedBody();   // 15/400, line 24
TextStyle small();         // 13/400, line 18 (often used at 600)
TextStyle caption();       // 12/600, line 16, spacing 0.12, tabular figures

}  // namespace TalvioTypography

}  // namespace talvio
