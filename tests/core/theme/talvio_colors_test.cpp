/*
 * Pins the light and dark palettes and shadows to fixed values and checks how they are compared,
 * hashed and blended. A table of the opaque roles drives the main comparison, which reads each
 * colour both by position in the token list and by role. The translucent overlay is left out of
 * the table and has its own test. The remaining tests cover blending between the two themes and
 * relations between colours that must survive a change of values.
 */
#include "core/theme/talvio_colors.h"
#include "core/theme/talvio_shadows.h"

#include <gtest/gtest.h>

namespace talvio {
namespace TALVIO_FILE_LOCAL {

// One role with its token name and its colour in each theme. Colours are written as 0xRRGGBB
// without alpha, because QColor::fromRgb ignores alpha and yields an opaque colour. Rows must
// stand in token order, as they are matched by index.
struct RoleRow {
  ColorRole role;
  const char* name;
  QRgb light;
  QRgb dark;
};

// The opaque roles, as a table.
const RoleRow rows[] = {
    {ColorRole::brand600, "brand-600", 0x005CB2, 0x4D9FEC},
    {ColorRole::brand700, "brand-700", 0x004A91, 0x7AB8F3},
    {ColorRole::brand900, "brand-900", 0x06284D, 0x0C3C73},
    {ColorRole::brand100, "brand-100", 0xE3EFFA, 0x10305A},
    {ColorRole::onBrand, "on-brand", 0xFFFFFF, 0x06203C},
    {ColorRole::bg, "bg", 0xF4F6F9, 0x0E141B},
    {ColorRole::surface, "surface", 0xFFFFFF, 0x161E28},
    {ColorRole::surfaceRaised, "surface-raised", 0xFFFFFF, 0x1E2835},
    {ColorRole::surfaceSunken, "surface-sunken", 0xEAEEF3, 0x0A0F15},
    {ColorRole::border, "border", 0xD5DCE5, 0x2C3847},
    {ColorRole::borderStrong, "border-strong", 0x7C8A9E, 0x6F8098},
    {ColorRole::ink, "ink", 0x101A26, 0xEDF2F7},
    {ColorRole::inkMuted, "ink-muted", 0x4F5D6F, 0xA9B6C6},
    {ColorRole::bubbleIn, "bubble-in", 0xFFFFFF, 0x1E2835},
    {ColorRole::bubbleOut, "bubble-out", 0x005CB2, 0x1D5796},
    {ColorRole::onBubbleOut, "on-bubble-out", 0xFFFFFF, 0xFFFFFF},
    {ColorRole::success, "success", 0x086B6B, 0x4FD0C8},
    {ColorRole::success100, "success-100", 0xDCF1F0, 0x0B3232},
    {ColorRole::warning, "warning", 0x7A4F00, 0xF2BD57},
    {ColorRole::warning100, "warning-100", 0xFBEFD5, 0x3A2A08},
    {ColorRole::danger, "danger", 0xB42D24, 0xFF9485},
    {ColorRole::danger100, "danger-100", 0xFBE4E1, 0x431512},
    {ColorRole::onDanger, "on-danger", 0xFFFFFF, 0x3A0B06},
    {ColorRole::focus, "focus", 0x005CB2, 0x8CC3F7},
};

TEST(TalvioColorsTest, PalettesMatchTheTableInTokenOrder) {
  const auto light = talvioLightColors().tokens();
  const auto dark = talvioDarkColors().tokens();
  // The table has 24 rows and the overlay makes 25 tokens. A wrong size stops the test here,
  // before the loop indexes into the lists. A new role needs a new row and a new count.
  ASSERT_EQ(light.size(), 25u);
  ASSERT_EQ(dark.size(), 25u);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.name);
    EXPECT_EQ(light[i].first, QString::fromLatin1(row.name));
    EXPECT_EQ(colorRoleName(row.role), QString::fromLatin1(row.name));
    EXPECT_EQ(light[i].second, QColor::fromRgb(row.light));
    EXPECT_EQ(dark[i].second, QColor::fromRgb(row.dark));
    EXPECT_EQ(talvioLightColors().role(row.role), QColor::fromRgb(row.light));
  }
  EXPECT_EQ(light.front().first, QStringLiteral("brand-600"));
  EXPECT_EQ(light.back().first, QStringLiteral("overlay"));
}

TEST(TalvioColorsTest, OverlayIsTheOnlyTranslucentRole) {
  const auto& light = talvioLightColors().overlay;
  // rgb() reports full alpha in the top byte, so the mask leaves just the colour part to compare.
  EXPECT_EQ(light.rgb() & 0xFFFFFF, 0x101A26u);
  EXPECT_NEAR(light.alphaF(), 0.5, 1e-4);
  const auto& dark = talvioDarkColors().overlay;
  EXPECT_EQ(dark.rgb() & 0xFFFFFF, 0x000000u);
  // 0x99 is 153, and 153 / 255 = 0.6, the dark overlay's opacity.
  EXPECT_EQ(dark.alpha(), 0x99);
  for (const auto& palette : {talvioLightColors(), talvioDarkColors()}) {
    const auto tokens = palette.tokens();
    // Stops one short of the end, because the last token is the overlay; with 25 tokens, i runs
    // from 0 to 23.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
      EXPECT_EQ(tokens[i].second.alpha(), 255) << tokens[i].first.toStdString();
  }
}

TEST(TalvioColorsTest, LerpInterpolatesEveryRole) {
  const auto& light = talvioLightColors();
  const auto& dark = talvioDarkColors();
  // Without a second palette the blend returns the first one unchanged, whatever the fraction.
  EXPECT_EQ(light.lerp(nullptr, 0.7), light);
  EXPECT_EQ(light.lerp(&dark, 0), light);
  EXPECT_EQ(light.lerp(&dark, 1), dark);
  const auto half = light.lerp(&dark, 0.5);
  // Alpha is blended too: halfway between 0.5 and 0.6 is 0.55. The tolerance leaves room for
  // rounding in the colour channels.
  EXPECT_NEAR(half.overlay.alphaF(), 0.55, 0.002);
  // Red goes from 0xF4 (244) to 0x0E (14), so halfway is 129, or about 0.506.
  EXPECT_NEAR(half.bg.redF(), (light.bg.redF() + dark.bg.redF()) / 2, 0.002);
  EXPECT_NE(half, light);
  EXPECT_NE(half, dark);
}

TEST(TalvioColorsTest, EqualityAndHashFollowTheColours) {
  EXPECT_NE(talvioLightColors(), talvioDarkColors());
  TalvioColors copy;
  const auto tokens = talvioLightColors().tokens();
  // Rebuilds a palette role by role through the writable reference from role(). This relies on the
  // enum values counting up from 0 in the same order as the tokens.
  for (int i = 0; i < colorRoleCount; ++i) copy.role(ColorRole(i)) = tokens[i].second;
  EXPECT_EQ(copy, talvioLightColors());
  EXPECT_EQ(qHash(copy), qHash(talvioLightColors()));
  // Unequal palettes could in principle share a hash; this pins that these two do not, which a
  // hash ignoring the colours would fail.
  EXPECT_NE(qHash(talvioDarkColors()), qHash(talvioLightColors()));
}

TEST(TalvioColorsTest, PaletteRulesHold) {
  const auto& l = talvioLightColors();
  const auto& d = talvioDarkColors();
  // These relations hold apart from the table, so changing one of the linked colours alone fails
  // here even if its row is updated.
  EXPECT_TRUE(l.surface == l.surfaceRaised && l.surface == l.bubbleIn && l.surface == QColor(Qt::white));
  EXPECT_EQ(l.focus, l.brand600);
  EXPECT_EQ(d.surfaceRaised, d.bubbleIn);
  EXPECT_EQ(d.onBubbleOut, QColor(Qt::white));
  // In the dark theme the text on brand areas is a dark blue (0x06203C), since the brand colour
  // there is a lighter one.
  EXPECT_NE(d.onBrand, QColor(Qt::white));
}

TEST(TalvioShadowsTest, ConstantsAndLerp) {
  const auto& light = talvioLightShadows();
  const auto& dark = talvioDarkShadows();
  // The size is asserted because the lines below index the first shadow.
  ASSERT_EQ(light.large.size(), 1u);
  EXPECT_EQ(light.large[0].offset, QPointF(0, 12));
  EXPECT_EQ(light.large[0].blurRadius, 32);
  EXPECT_NEAR(light.large[0].color.alphaF(), 0.18, 1e-3);
  EXPECT_EQ(light.small[0].blurRadius, 2);
  // 0x66 is 102, and 102 / 255 = 0.4.
  EXPECT_EQ(dark.small[0].color.alpha(), 0x66);
  EXPECT_NEAR(dark.large[0].color.alphaF(), 0.55, 1e-3);

  EXPECT_EQ(light.lerp(nullptr, 0.5), light);
  const auto half = light.lerp(&dark, 0.5);
  // Halfway between 0.18 and 0.55 is 0.365.
  EXPECT_NEAR(half.large[0].color.alphaF(), (0.18 + 0.55) / 2, 2e-3);
  // Less blue than the light shadow shows that the colour itself is blended, not just its opacity.
  EXPECT_LT(half.large[0].color.blueF(), light.large[0].color.blueF());
  EXPECT_NE(light, dark);
  // Aggregate initialisation goes by member order, small before large; swapping the members would
  // break this equality.
  const TalvioShadows copy{light.small, light.large};
  EXPECT_EQ(copy, light);
  EXPECT_EQ(qHash(copy), qHash(light));
}

}  // namespace
}  // namespace talvio
